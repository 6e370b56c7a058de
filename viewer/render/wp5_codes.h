// The renderer's handler for one item of a WordPerfect 5.x text stream.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "formats/document_events.h"

namespace wp {

class Renderer;

// Kinds of 5.x box, by the box code's subcode.
inline constexpr std::array<std::string_view, 5> kBoxNames = {"FIGURE", "TABLE", "TEXT BOX",
                                                              "USER DEF BOX", "EQUATION"};

// 5.x state kept beside the line state. The column state and the box kind
// follow the document and are not reset between documents.
struct Wp5State {
  std::uint8_t column_type = 1;     // 1, 2 or 3, from the last column definition
  std::uint16_t column_count = 0;   // 0-31
  std::uint8_t column_mode = 0;     // 0 outside columns, else the type in force
  std::uint16_t column_number = 1;  // the column the text is in, from 1
  std::uint8_t box_type = 0;        // kind of the open box, 0-4
  // The second line end of a double line end is still to come.
  bool line_end_owed = false;
  // "Caption: " is still to come before the caption of the box just begun.
  bool caption_lead_owed = false;
  std::string_view section_end;  // end marker of the open header, footer or watermark
  // Where the decoder stands: the note, box or section it is in.
  DecoderState decoder;

  // Not inside a note, box or section, and no end of one owed.
  bool Outside() const {
    return decoder.container == Container5::kNone && decoder.outer == Container5::kNone &&
           decoder.owed_end == Container5::kNone && decoder.caption_end == 0;
  }
};

// Interprets the item at the window's position and advances the position
// past it, or leaves it where it is when the item must be met again (a
// marker that found the page full).
void StepWp5(Renderer& renderer);

}  // namespace wp
