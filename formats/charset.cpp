/*
 * Translates WordPerfect characters, given as a set and a number, into code page 437 screen bytes,
 * and those bytes into Unicode; it also reads and writes UTF-8. A sparse list of pairs is expanded
 * at compile time into a dense table, so a lookup is one bounds check and one index. A character
 * reaches Unicode in two steps: set 4, number 0 becomes screen byte 7, which becomes U+2022. The
 * tables are constant, so the functions share no changing state and may be called in any order.
 */
#include "formats/charset.h"

#include <cstddef>

namespace wp {
namespace {

// One mapped character: its set, its number in that set, and the code page 437 byte that shows it.
struct CharEntry {
  std::uint8_t set;
  std::uint8_t number;
  std::uint8_t screen;
};

// Every WordPerfect character the screen can show; all others are
// kUnmappedChar. Sets above 8 and set 2 have nothing.
// clang-format off
constexpr CharEntry kCharEntries[] = {
    // set 0: only 255
    {0, 255, 255},
    // set 1: accented Latin letters
    {1, 23, 225}, {1, 27, 160}, {1, 29, 131}, {1, 30, 142}, {1, 31, 132}, {1, 33, 133},
    {1, 34, 143}, {1, 35, 134}, {1, 36, 146}, {1, 37, 145}, {1, 38, 128}, {1, 39, 135},
    {1, 40, 144}, {1, 41, 130}, {1, 43, 136}, {1, 45, 137}, {1, 47, 138}, {1, 49, 161},
    {1, 51, 140}, {1, 53, 139}, {1, 55, 141}, {1, 56, 165}, {1, 57, 164}, {1, 59, 162},
    {1, 61, 147}, {1, 62, 153}, {1, 63, 148}, {1, 65, 149}, {1, 67, 163}, {1, 69, 150},
    {1, 70, 154}, {1, 71, 129}, {1, 73, 151}, {1, 139, 152},
    // set 3: box drawing
    {3, 0, 176}, {3, 1, 177}, {3, 2, 178}, {3, 3, 219}, {3, 4, 221}, {3, 5, 223},
    {3, 6, 222}, {3, 7, 220}, {3, 8, 196}, {3, 9, 179}, {3, 10, 218}, {3, 11, 191},
    {3, 12, 217}, {3, 13, 192}, {3, 14, 195}, {3, 15, 194}, {3, 16, 180}, {3, 17, 193},
    {3, 18, 197}, {3, 19, 205}, {3, 20, 186}, {3, 21, 201}, {3, 22, 187}, {3, 23, 188},
    {3, 24, 200}, {3, 25, 204}, {3, 26, 203}, {3, 27, 185}, {3, 28, 202}, {3, 29, 206},
    {3, 30, 213}, {3, 31, 184}, {3, 32, 190}, {3, 33, 212}, {3, 34, 214}, {3, 35, 183},
    {3, 36, 189}, {3, 37, 211}, {3, 38, 198}, {3, 39, 210}, {3, 40, 181}, {3, 41, 208},
    {3, 42, 199}, {3, 43, 209}, {3, 44, 182}, {3, 45, 207}, {3, 46, 215}, {3, 47, 216},
    // set 4: typographic symbols
    {4, 0, 7}, {4, 1, 9}, {4, 2, 254}, {4, 5, 20}, {4, 6, 21}, {4, 7, 173}, {4, 9, 174},
    {4, 10, 175}, {4, 11, 156}, {4, 12, 157}, {4, 13, 158}, {4, 14, 159}, {4, 15, 166},
    {4, 16, 167}, {4, 17, 171}, {4, 18, 172}, {4, 19, 155}, {4, 20, 253}, {4, 21, 252},
    // set 5: iconic symbols
    {5, 0, 3}, {5, 1, 4}, {5, 2, 5}, {5, 3, 6}, {5, 4, 11}, {5, 5, 12}, {5, 6, 15},
    {5, 7, 1}, {5, 8, 2}, {5, 9, 13}, {5, 10, 14}, {5, 11, 22}, {5, 12, 127}, {5, 13, 19},
    {5, 15, 23}, {5, 16, 169}, {5, 17, 28}, {5, 18, 8}, {5, 19, 10},
    // set 6: mathematical symbols and arrows
    {6, 1, 241}, {6, 2, 243}, {6, 3, 242}, {6, 8, 246}, {6, 13, 247}, {6, 14, 240},
    {6, 16, 239}, {6, 19, 236}, {6, 20, 170}, {6, 21, 26}, {6, 22, 27}, {6, 23, 24},
    {6, 24, 25}, {6, 25, 29}, {6, 26, 18}, {6, 27, 16}, {6, 28, 17}, {6, 29, 30},
    {6, 30, 31}, {6, 31, 249}, {6, 32, 250}, {6, 36, 248},
    // set 7: extended mathematics
    {7, 0, 244}, {7, 1, 245}, {7, 4, 251},
    // set 8: Greek
    {8, 1, 224}, {8, 6, 226}, {8, 9, 235}, {8, 11, 238}, {8, 17, 233}, {8, 25, 230},
    {8, 33, 227}, {8, 36, 228}, {8, 37, 229}, {8, 41, 231}, {8, 44, 232}, {8, 45, 237},
    {8, 50, 234},
};
// clang-format on

constexpr std::size_t kMappedSets = 9;  // sets 0 to 8

using CharTable = std::array<std::array<std::uint8_t, 256>, kMappedSets>;

// Fills every cell with kUnmappedChar first, since a zero left in a gap would pass for screen byte
// 0. If a pair were listed twice, the later entry would win. An entry with a set of 9 or more
// would index outside the table, which stops the compilation because this runs in a constant
// expression.
constexpr CharTable BuildCharTable() {
  CharTable table{};
  for (auto& set : table) set.fill(kUnmappedChar);
  for (const CharEntry& e : kCharEntries) table[e.set][e.number] = e.screen;
  return table;
}

constexpr CharTable kCharTable = BuildCharTable();

}  // namespace

// Indexed by the screen byte, so the position of each value is its meaning: a line left out would
// shift all the later ones and leave a zero at the end. The mapping cannot be inverted without a
// choice, as 0x00 and 0x20 both give U+0020.
const std::array<char32_t, 256> kCp437ToUnicode = {
    // 0x00-0x1F: the screen glyphs of the control bytes (0x00 a blank)
    0x0020,
    0x263A,
    0x263B,
    0x2665,
    0x2666,
    0x2663,
    0x2660,
    0x2022,
    0x25D8,
    0x25CB,
    0x25D9,
    0x2642,
    0x2640,
    0x266A,
    0x266B,
    0x263C,
    0x25BA,
    0x25C4,
    0x2195,
    0x203C,
    0x00B6,
    0x00A7,
    0x25AC,
    0x21A8,
    0x2191,
    0x2193,
    0x2192,
    0x2190,
    0x221F,
    0x2194,
    0x25B2,
    0x25BC,
    // 0x20-0x7F: ASCII, with the house glyph for 0x7F
    0x0020,
    0x0021,
    0x0022,
    0x0023,
    0x0024,
    0x0025,
    0x0026,
    0x0027,
    0x0028,
    0x0029,
    0x002A,
    0x002B,
    0x002C,
    0x002D,
    0x002E,
    0x002F,
    0x0030,
    0x0031,
    0x0032,
    0x0033,
    0x0034,
    0x0035,
    0x0036,
    0x0037,
    0x0038,
    0x0039,
    0x003A,
    0x003B,
    0x003C,
    0x003D,
    0x003E,
    0x003F,
    0x0040,
    0x0041,
    0x0042,
    0x0043,
    0x0044,
    0x0045,
    0x0046,
    0x0047,
    0x0048,
    0x0049,
    0x004A,
    0x004B,
    0x004C,
    0x004D,
    0x004E,
    0x004F,
    0x0050,
    0x0051,
    0x0052,
    0x0053,
    0x0054,
    0x0055,
    0x0056,
    0x0057,
    0x0058,
    0x0059,
    0x005A,
    0x005B,
    0x005C,
    0x005D,
    0x005E,
    0x005F,
    0x0060,
    0x0061,
    0x0062,
    0x0063,
    0x0064,
    0x0065,
    0x0066,
    0x0067,
    0x0068,
    0x0069,
    0x006A,
    0x006B,
    0x006C,
    0x006D,
    0x006E,
    0x006F,
    0x0070,
    0x0071,
    0x0072,
    0x0073,
    0x0074,
    0x0075,
    0x0076,
    0x0077,
    0x0078,
    0x0079,
    0x007A,
    0x007B,
    0x007C,
    0x007D,
    0x007E,
    0x2302,
    // 0x80-0xFF
    0x00C7,
    0x00FC,
    0x00E9,
    0x00E2,
    0x00E4,
    0x00E0,
    0x00E5,
    0x00E7,
    0x00EA,
    0x00EB,
    0x00E8,
    0x00EF,
    0x00EE,
    0x00EC,
    0x00C4,
    0x00C5,
    0x00C9,
    0x00E6,
    0x00C6,
    0x00F4,
    0x00F6,
    0x00F2,
    0x00FB,
    0x00F9,
    0x00FF,
    0x00D6,
    0x00DC,
    0x00A2,
    0x00A3,
    0x00A5,
    0x20A7,
    0x0192,
    0x00E1,
    0x00ED,
    0x00F3,
    0x00FA,
    0x00F1,
    0x00D1,
    0x00AA,
    0x00BA,
    0x00BF,
    0x2310,
    0x00AC,
    0x00BD,
    0x00BC,
    0x00A1,
    0x00AB,
    0x00BB,
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x2561,
    0x2562,
    0x2556,
    0x2555,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x255C,
    0x255B,
    0x2510,
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x255E,
    0x255F,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x2567,
    0x2568,
    0x2564,
    0x2565,
    0x2559,
    0x2558,
    0x2552,
    0x2553,
    0x256B,
    0x256A,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x258C,
    0x2590,
    0x2580,
    0x03B1,
    0x00DF,
    0x0393,
    0x03C0,
    0x03A3,
    0x03C3,
    0x00B5,
    0x03C4,
    0x03A6,
    0x0398,
    0x03A9,
    0x03B4,
    0x221E,
    0x03C6,
    0x03B5,
    0x2229,
    0x2261,
    0x00B1,
    0x2265,
    0x2264,
    0x2320,
    0x2321,
    0x00F7,
    0x2248,
    0x00B0,
    0x2219,
    0x00B7,
    0x221A,
    0x207F,
    0x00B2,
    0x25A0,
    0x00A0,
};

// Only the set needs a check, because an 8-bit number cannot exceed the 256 cells of a row. Set 1,
// number 23 gives 225, which Cp437ToUnicode turns into U+00DF.
std::uint8_t MapChar(std::uint8_t set, std::uint8_t number) {
  if (set >= kMappedSets) return kUnmappedChar;
  return kCharTable[set][number];
}

// The byte is an index into Wp6DefaultChars, whose values are numbers in set 1. Index 0 is refused
// along with those past the end, so the first element is not used here.
std::uint8_t MapWp6DefaultChar(std::uint8_t byte) {
  if (byte == 0 || byte >= Wp6DefaultChars.size()) return kUnmappedChar;
  return MapChar(1, Wp6DefaultChars[byte]);
}

// The table has an element for each of the 256 byte values, so no range check is needed.
char32_t Cp437ToUnicode(std::uint8_t byte) {
  return kCp437ToUnicode[byte];
}

// Four bytes hold the longest UTF-8 sequence. EncodeUtf8 fills the buffer and returns the count
// before append reads it.
void AppendUtf8(std::string& out, char32_t scalar) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(scalar, bytes));
}

// Decodes the one sequence that starts at `at`, which must lie inside the span. Malformed input
// gives a default result, while a sequence cut off by the end of the span gives length 0 with the
// last field true, so a caller can tell bad bytes from missing ones.
Utf8Sequence DecodeUtf8At(ByteSpan bytes, std::size_t at) {
  const std::uint8_t lead = bytes[at];
  if (lead < 0x80) return {lead, 1, false};
  std::size_t length = 0;
  // Only the second byte ever has a narrower range than 0x80 to 0xBF, and narrowing it is enough
  // to exclude overlong forms, surrogates and values above U+10FFFF.
  std::uint8_t low = 0x80;  // range of the second byte
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    // Reached by stray continuation bytes 0x80 to 0xBF, by 0xC0 and 0xC1, which could only start
    // overlong forms, and by 0xF5 and above.
    return {};
  }
  // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82
  // AC starts with 2, then grows to 0x82 and to 0x20AC.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    // Tested byte by byte, so a wrong byte before the end is reported as malformed: E0 80 at the
    // end of the span is invalid, whereas E2 82 is cut short. Equality is enough because the index
    // rises by one from inside the span.
    if (at + k == bytes.size()) return {0, 0, true};
    const std::uint8_t next = bytes[at + k];
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return {};
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length, false};
}

}  // namespace wp
