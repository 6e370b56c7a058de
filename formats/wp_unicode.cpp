#include "formats/wp_unicode.h"

#include <algorithm>
#include <array>

#include "formats/charset.h"

namespace wp {
namespace {

struct CaseFoldPair {
  char32_t upper;
  char32_t lower;
};

#include "formats/wp_unicode_table.inc"

constexpr bool FoldPairsOrdered() {
  for (std::size_t i = 1; i < kCaseFold.size(); ++i) {
    if (kCaseFold[i - 1].upper >= kCaseFold[i].upper) return false;
  }
  return true;
}
static_assert(FoldPairsOrdered(), "kCaseFold must be ordered by upper case");

}  // namespace

char32_t WpCharToUnicode(WpCharTable table, std::uint8_t set, std::uint8_t number) {
  if (set >= kWpUnicodeSets) return 0;
  const std::size_t index = static_cast<std::size_t>(set) * 256 + number;
  return table == WpCharTable::kWp6 ? kWp6Unicode[index] : kWp5Unicode[index];
}

char32_t WpCellChar(WpCharTable table, std::uint8_t set, std::uint8_t number) {
  const char32_t c = WpCharToUnicode(table, set, number);
  return c != 0 ? c : Cp437ToUnicode(MapChar(set, number));
}

char32_t Wp6DefaultCellChar(std::uint8_t byte) {
  if (byte == 0 || byte >= Wp6DefaultChars.size()) return Cp437ToUnicode(kUnmappedChar);
  return WpCellChar(WpCharTable::kWp6, 1, Wp6DefaultChars[byte]);
}

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + 32 : c;
  const auto* end = kCaseFold.end();
  const auto* it = std::lower_bound(kCaseFold.begin(), end, c,
                                    [](const CaseFoldPair& p, char32_t v) { return p.upper < v; });
  return it != end && it->upper == c ? it->lower : c;
}

}  // namespace wp
