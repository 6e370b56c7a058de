// Tables as a sequence of lines: a centred start marker, one line per cell
// beginning with the cell's row number and column letters, and a centred
// end marker.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/render/renderer.h"

namespace wp {

inline constexpr std::string_view kTableStartMarker = "**  Table Starts Here  **";
inline constexpr std::string_view kTableEndMarker = "** End of Table **";

// Ends the line, then, when the page has room, writes the start marker and
// resets the counters (row 0 for 6.0, 1 for 5.x; column 1). False when the
// page had no room: the calling code must be met again on the next page.
bool TableStart(Renderer& renderer, Generation generation);

// The line becomes the label of the current cell ("[R:1, C:A]:  ") with the
// column after it, so that the cell's text follows. The caller has ended the
// line before and checked for room.
void CellLabel(Renderer& renderer);

// The centred end marker replaces the line and is written. The caller has
// ended the line before and checked for room.
void TableEnd(Renderer& renderer);

// Letters of table column `n`: none for 0 or less, A-Z for 1-26, then
// AA-AZ, BA-BZ and so on up to ZZ (702); higher columns begin again at A.
std::string ColumnLetters(int n);

}  // namespace wp
