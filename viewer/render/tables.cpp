/*
 * Writes a table's marker lines and cell labels; TableStart resets the row and column counters,
 * which the callers then advance around each CellLabel call.
 */
#include "viewer/render/tables.h"

#include <array>

#include "formats/page_number.h"

namespace wp {

bool TableStart(Renderer& r, Generation generation) {
  r.EndLineIfAny();
  if (!r.HasRoom()) return false;
  r.AppendCentred(kTableStartMarker, r.CentreWidth() - (r.column() - 1));
  // The 6.0 row handler adds 1 before it labels, the 5.x one after, so both label the first row 1.
  r.table.row = generation == Generation::kWp6 ? 0 : 1;
  r.table.column = 1;
  r.table.as_list = false;
  r.WriteLine();
  // Makes the first 5.x row code pass without a label or a new row.
  r.table.just_started = true;
  return true;
}

void CellLabel(Renderer& r) {
  std::array<char, 40> label{};
  std::size_t n = 0;
  const auto add = [&](std::string_view part) {
    for (const char c : part) {
      if (n < label.size()) label[n++] = c;
    }
  };
  add("[R:");
  add(ArabicNumber(r.table.row));
  add(", C:");
  add(ColumnLetters(r.table.column));
  add("]:  ");
  r.SetLine(std::string_view(label.data(), n));
}

void TableEnd(Renderer& r) {
  r.table.as_list = false;
  const int width = r.CentreWidth() - (r.column() - 1);
  r.SetLine("");
  r.AppendCentred(kTableEndMarker, width);
  r.WriteLine();
}

std::string ColumnLetters(int n) {
  constexpr int kLetters = 26;
  constexpr int kTwoLetterColumns = kLetters + kLetters * kLetters;  // A..ZZ
  std::string letters;
  if (n <= 0) return letters;
  const int k = (n - 1) % kTwoLetterColumns;
  // For n = 28, k is 27: 27 / 26 - 1 gives A, then 27 % 26 gives B.
  if (k >= kLetters) letters.push_back(static_cast<char>('A' + (k / kLetters) - 1));
  letters.push_back(static_cast<char>('A' + k % kLetters));
  return letters;
}

}  // namespace wp
