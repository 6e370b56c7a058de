#include "runtime/case_map.h"

#include <array>

namespace wp {
namespace {

// Capitals of the small letters 0x80..0xA5 of code page 437: the accented
// capital where the code page has one, else the plain capital letter.
constexpr std::array<unsigned char, 0xA6 - 0x80> kUpperHigh = {
    0x80, 0x9A, 'E',  'A',  0x8E, 'A',  0x8F, 0x80,  // 80-87
    'E',  'E',  'E',  'I',  'I',  'I',  0x8E, 0x8F,  // 88-8F
    0x90, 0x92, 0x92, 'O',  0x99, 'O',  'U',  'U',   // 90-97
    'Y',  0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,  // 98-9F
    'A',  'I',  'O',  'U',  0xA5, 0xA5,              // A0-A5
};

}  // namespace

unsigned char UpcaseChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= 0x80 && c <= 0xA5) return kUpperHigh[c - 0x80];
  return c;
}

std::string UpcaseString(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(UpcaseChar(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace wp
