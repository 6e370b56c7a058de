#include "formats/wp_unicode.h"

#include <algorithm>
#include <array>

#include "formats/charset.h"

namespace wp {
namespace {

struct WpTextEntry {
  std::uint16_t offset;  // in kWpTextPool
  std::uint8_t count;
  std::uint8_t width;
};

struct CaseFoldPair {
  char32_t upper;
  char32_t lower;
};

struct WidthRange {
  char32_t first;
  char32_t last;
  std::uint8_t columns;
};

#include "formats/wp_unicode_table.inc"

static_assert(kWpTextLongest <= kWpCharTextMax, "an entry outgrows WpText");

constexpr bool EntriesInPool(const std::array<WpTextEntry, kWpUnicodeSets * 256>& entries) {
  for (const WpTextEntry& e : entries) {
    if (e.offset + e.count > kWpTextPool.size() || e.count > kWpCharTextMax || e.width > 2) {
      return false;
    }
  }
  return true;
}
static_assert(EntriesInPool(kWp6Text) && EntriesInPool(kWp5Text), "a table entry is broken");

// The entry of a pair; nothing for a set past the tables.
const WpTextEntry* EntryOf(WpCharTable table, std::uint8_t set, std::uint8_t number) {
  if (set >= kWpUnicodeSets) return nullptr;
  const std::size_t index = static_cast<std::size_t>(set) * 256 + number;
  return table == WpCharTable::kWp6 ? &kWp6Text[index] : &kWp5Text[index];
}

constexpr bool FoldPairsOrdered() {
  for (std::size_t i = 1; i < kCaseFold.size(); ++i) {
    if (kCaseFold[i - 1].upper >= kCaseFold[i].upper) return false;
  }
  return true;
}
static_assert(FoldPairsOrdered(), "kCaseFold must be ordered by upper case");

constexpr bool WidthRangesOrdered() {
  for (std::size_t i = 0; i < kWidthRanges.size(); ++i) {
    if (kWidthRanges[i].first > kWidthRanges[i].last || kWidthRanges[i].columns > 2) return false;
    if (i > 0 && kWidthRanges[i - 1].last >= kWidthRanges[i].first) return false;
  }
  return true;
}
static_assert(WidthRangesOrdered(), "kWidthRanges must be ordered and apart");

}  // namespace

WpText WpCharText(WpCharTable table, std::uint8_t set, std::uint8_t number) {
  WpText text;
  const WpTextEntry* e = EntryOf(table, set, number);
  if (e == nullptr) return text;
  for (std::size_t i = 0; i < e->count; ++i) text.code_points[i] = kWpTextPool[e->offset + i];
  text.count = e->count;
  text.width = e->width;
  return text;
}

char32_t WpCharToUnicode(WpCharTable table, std::uint8_t set, std::uint8_t number) {
  const WpTextEntry* e = EntryOf(table, set, number);
  return e != nullptr && e->count == 1 && e->width == 1 ? kWpTextPool[e->offset] : 0;
}

char32_t WpCellChar(WpCharTable table, std::uint8_t set, std::uint8_t number) {
  const char32_t c = WpCharToUnicode(table, set, number);
  return c != 0 ? c : Cp437ToUnicode(MapChar(set, number));
}

char32_t Wp6DefaultCellChar(std::uint8_t byte) {
  if (byte == 0 || byte >= Wp6DefaultChars.size()) return Cp437ToUnicode(kUnmappedChar);
  return WpCellChar(WpCharTable::kWp6, 1, Wp6DefaultChars[byte]);
}

int CodePointWidth(char32_t c) {
  if (c < 0xA0) return 1;
  const auto* end = kWidthRanges.end();
  const auto* it = std::lower_bound(kWidthRanges.begin(), end, c,
                                    [](const WidthRange& r, char32_t v) { return r.last < v; });
  return it != end && it->first <= c ? it->columns : 1;
}

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + 32 : c;
  const auto* end = kCaseFold.end();
  const auto* it = std::lower_bound(kCaseFold.begin(), end, c,
                                    [](const CaseFoldPair& p, char32_t v) { return p.upper < v; });
  return it != end && it->upper == c ? it->lower : c;
}

}  // namespace wp
