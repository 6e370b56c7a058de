// The renderer's handler for one item of a WordPerfect 5.x text stream.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace wp {

class Renderer;

// Kinds of 5.x box, by the box code's subcode.
inline constexpr std::array<std::string_view, 5> kBoxNames = {"FIGURE", "TABLE", "TEXT BOX",
                                                              "USER DEF BOX", "EQUATION"};

// A 5.x note or box whose inside could not be brought into the window whole
// (longer than the window, shorter than its own header, or cut off by the
// end of the file) is passed without its text; its end marker is then
// written by the next step.
enum class PendingEnd5 : std::uint8_t { kNone, kNote, kBox, kSection };

// 5.x state kept beside the line state. The column state and the box kind
// follow the document and are not reset between documents.
struct Wp5State {
  std::uint8_t column_type = 1;     // 1, 2 or 3, from the last column definition
  std::uint16_t column_count = 0;   // 0-31
  std::uint8_t column_mode = 0;     // 0 outside columns, else the type in force
  std::uint16_t column_number = 1;  // the column the text is in, from 1
  std::uint8_t box_type = 0;        // kind of the open box, 0-4
  PendingEnd5 pending_end = PendingEnd5::kNone;
  std::string_view section_end;  // end marker of the open header, footer or watermark
};

// Interprets the item at the window's position and advances the position
// past it, or leaves it where it is when the item must be met again (a
// rewritten byte, or a marker that found the page full).
void StepWp5(Renderer& renderer);

// The 5.x note handlers, for a 0xD6 byte met when the page has room: the
// start of a note (outside a note) plants end marks in the code's closing
// bytes, writes "**FN:" and moves to the note's text; the end (inside a
// note) writes "**EFN" and passes the end marks and the spaces after them.
void NoteStart5(Renderer& renderer);
void NoteEnd5(Renderer& renderer);

// Moves into the box code at the window's position once its start marker
// has been written: plants the box's end marks, puts "Caption: " before a
// caption and a line end after it, and moves to the first text byte.
void EnterBox5(Renderer& renderer);

}  // namespace wp
