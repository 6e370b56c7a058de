/*
 * Turns page numbers into text as arabic digits, repeated letters or roman numerals.
 * FormatPageNumber picks the form from the style, and capitals come from UpperAscii for letters
 * but from a second letter set for roman. Letter and roman results are capped at
 * kPageNumberMaxLetters, so a huge value cannot build a huge string.
 */
#include "formats/page_number.h"

#include <algorithm>
#include <cstdio>

namespace wp {
namespace {

constexpr int kAlphabetSize = 26;

// Appends the roman digit `digit` (0 to 9) written with `letters`; any
// other value writes nothing.
void AppendRomanDigit(std::string& out, int digit, const RomanDigitLetters& letters) {
  if (digit >= 1 && digit <= 3) {
    out.append(static_cast<std::size_t>(digit), letters.one);
  } else if (digit == 4) {
    out.push_back(letters.one);
    out.push_back(letters.five);
  } else if (digit >= 5 && digit <= 8) {
    out.push_back(letters.five);
    out.append(static_cast<std::size_t>(digit - 5), letters.one);
  } else if (digit == 9) {
    out.push_back(letters.one);
    out.push_back(letters.ten);
  }
}

}  // namespace

// An unknown style falls back to arabic digits.
std::string FormatPageNumber(PageNumber number) {
  switch (number.style) {
    case kPageLowerLetters:
      return LetterNumber(number.value);
    case kPageUpperLetters:
      return UpperAscii(LetterNumber(number.value));
    case kPageLowerRoman:
      return RomanNumber(number.value, kLowerRomanLetters);
    case kPageUpperRoman:
      return RomanNumber(number.value, kUpperRomanLetters);
    default:
      return ArabicNumber(number.value);
  }
}

std::string ArabicNumber(std::int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, plus the terminator.
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return text;
}

std::string LetterNumber(std::int64_t value) {
  // A negative value wraps to 16 bits, so -1 counts as 65535.
  const std::uint64_t n =
      value < 0 ? static_cast<std::uint16_t>(value) : static_cast<std::uint64_t>(value);
  if (n == 0) return "0";
  // The letter repeats once more after every 26 pages: 28 gives q 1 and r 2, hence "bb". Multiples
  // of 26 have remainder 0 and need z without the extra repeat, so 52 gives "zz".
  const std::uint64_t q = n / kAlphabetSize;
  const std::uint64_t r = n % kAlphabetSize;
  const char letter = r == 0 ? 'z' : static_cast<char>('a' - 1 + r);
  const std::uint64_t count = r == 0 ? q : q + 1;
  return std::string(count < kPageNumberMaxLetters ? count : kPageNumberMaxLetters, letter);
}

std::string RomanNumber(std::int64_t value, const RomanLetters& letters) {
  const std::int64_t v = value;
  std::string out;
  // Zero and negative values give an empty text, unlike the other styles.
  if (v <= 0) return out;
  // No more thousands than the text can show.
  const std::int64_t thousands = v / 1000;
  out.append(static_cast<std::size_t>(std::min<std::int64_t>(thousands, kPageNumberMaxLetters)),
             letters.hundreds.ten);
  // Each place is written separately: with the lower-case letters 1994 becomes m, cm, xc and iv.
  AppendRomanDigit(out, static_cast<int>(v % 1000 / 100), letters.hundreds);
  AppendRomanDigit(out, static_cast<int>(v % 100 / 10), letters.tens);
  AppendRomanDigit(out, static_cast<int>(v % 10), letters.units);
  // The thousands alone may fill the limit, in which case the lower places are cut off.
  if (out.size() > kPageNumberMaxLetters) out.resize(kPageNumberMaxLetters);
  return out;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace wp
