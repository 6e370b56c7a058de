// The renderer's handler for one item of a WordPerfect 5.x text stream.
#pragma once

#include <cstdint>

namespace wp {

class Renderer;

// 5.x state kept beside the line state. The column state and the box kind
// follow the document and are not reset between documents.
struct Wp5State {
  std::uint8_t column_type = 1;     // 1, 2 or 3, from the last column definition
  std::uint16_t column_count = 0;   // 0-31
  std::uint8_t column_mode = 0;     // 0 outside columns, else the type in force
  std::uint16_t column_number = 1;  // the column the text is in, from 1
  std::uint8_t box_type = 0;        // kind of the open box, 0-4
};

// Interprets the item at the window's position and advances the position
// past it, or leaves it where it is when the item must be met again (a
// rewritten byte, or a marker that found the page full).
void StepWp5(Renderer& renderer);

}  // namespace wp
