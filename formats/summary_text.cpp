#include "formats/summary_text.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "formats/charset.h"
#include "formats/text_stream.h"

namespace wp {
namespace {

// The one WordPerfect character whose code page 437 byte is the same as
// the byte MapChar gives for characters without one: the inverted question
// mark, set 4 number 8.
constexpr std::uint8_t kInvertedQuestionSet = 4;
constexpr std::uint8_t kInvertedQuestionNumber = 8;

bool IsWp6HardLineEnd(std::uint8_t code) {
  return code == 0x87 || (code >= 0xB4 && code <= 0xB9) || (code >= 0xC7 && code <= 0xCC);
}

bool IsWp6SoftLineEnd(std::uint8_t code) {
  return code == 0xBA || code == 0xBB || (code >= 0xBD && code <= 0xC6) ||
         (code >= 0xCD && code <= 0xCF);
}

// A 6.0 single-byte code 0x80-0xCF.
void AppendWp6SingleByteCode(std::string& out, std::uint8_t code) {
  if (code == 0x80 || code == 0x81 || IsWp6SoftLineEnd(code)) {
    out.push_back(' ');
  } else if (code == 0x84) {
    out.push_back('-');
  } else if (IsWp6HardLineEnd(code)) {
    out.push_back('\n');
  }
  // Soft hyphens (0x83, 0x85) and the other codes show nothing.
}

// A 6.0 byte below the codes of more than one byte: a character or a
// single-byte code.
void AppendWp6SingleByte(std::string& out, std::uint8_t b) {
  switch (ClassifyWp6Byte(b)) {
    case Wp6ByteClass::kDefaultExtended:
      AppendWpCharUtf8(out, WpCharTable::kWp6, 1, Wp6DefaultChars[b]);
      break;
    case Wp6ByteClass::kAscii:
      out.push_back(static_cast<char>(b));
      break;
    case Wp6ByteClass::kSingleByteCode:
      AppendWp6SingleByteCode(out, b);
      break;
    default:
      break;
  }
}

// What one 6.0 text item shows. `item` holds its bytes, one every `stride`
// bytes: 1 in text, 2 in the 16-bit units of a summary record.
void AppendWp6Item(std::string& out, ByteSpan item, std::size_t stride) {
  const std::uint8_t code = item[0];
  if (code < kWp6FirstVariableCode) {
    AppendWp6SingleByte(out, code);
  } else if (code == 0xD0) {
    out.push_back('\n');  // the line and page end group
  } else if (code == 0xE0) {
    out.push_back(' ');  // the tab group
  } else if (code == 0xF0 && item.size() > 2 * stride) {
    AppendWpCharUtf8(out, WpCharTable::kWp6, item[2 * stride], item[stride]);
  }
}

bool IsOneOf(std::uint8_t code, std::initializer_list<std::uint8_t> codes) {
  for (std::uint8_t c : codes) {
    if (c == code) return true;
  }
  return false;
}

// What a 5.x single-byte code or control byte shows: line ends (0x99 also
// ends the page: two), soft line ends and hard spaces as blanks, hyphens.
std::string_view Wp5SingleByteText(std::uint8_t code) {
  if (IsOneOf(code, {0x0A, 0x0C, 0x8C})) return "\n";
  if (code == 0x99) return "\n\n";
  if (IsOneOf(code, {0x0B, 0x0D, 0x90, 0x91, 0x94, 0x95, 0xA0})) return " ";
  if (IsOneOf(code, {0xA9, 0xAA, 0xAB})) return "-";
  return {};
}

}  // namespace

void AppendWpCharUtf8(std::string& out, WpCharTable table, std::uint8_t set, std::uint8_t number) {
  if (const WpText text = WpCharText(table, set, number); !text.empty()) {
    for (const char32_t c : text.View()) AppendUtf8(out, c);
    return;
  }
  const std::uint8_t screen = MapChar(set, number);
  if (screen == kUnmappedChar &&
      !(set == kInvertedQuestionSet && number == kInvertedQuestionNumber)) {
    AppendUtf8(out, 0xFFFD);
    return;
  }
  AppendUtf8(out, Cp437ToUnicode(screen));
}

std::string Wp6TextToUtf8(ByteSpan text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto length = Wp6ItemLength(text, at);
    if (!length || at + *length > text.size()) break;
    AppendWp6Item(out, text.subspan(at, *length), 1);
    at += *length;
  }
  return out;
}

SummaryUtf8 Wp6SummaryTextToUtf8(ByteSpan packet, const SummaryField& field) {
  SummaryUtf8 out;
  const std::size_t end = std::min(field.end, packet.size());
  std::size_t at = field.content;
  if (end > at) out.text.reserve((end - at) / 2);
  while (at + 2 <= end) {
    const std::uint8_t low = packet[at];
    const std::uint8_t high = packet[at + 1];
    if (low == 0 && high == 0) {
      out.ended = true;
      break;
    }
    if (high == 0 && low >= 0x20 && low < 0x7F) {
      // The common case, a run of blanks and plain characters, copied in
      // one go. (A blank unit is a blank; the 6.0 text byte 0x20 is not.)
      std::size_t run = at;
      while (run + 2 <= end && packet[run + 1] == 0 && packet[run] >= 0x20 && packet[run] < 0x7F) {
        run += 2;
      }
      const std::size_t from = out.text.size();
      out.text.resize(from + (run - at) / 2);
      for (std::size_t i = from; at < run; at += 2) out.text[i++] = static_cast<char>(packet[at]);
      continue;
    }
    const auto units = SummaryCharUnits(packet, at, end);
    if (!units) break;  // a code that does not fit in the record
    if (high == 0) {
      AppendWp6Item(out.text, packet.subspan(at, 2 * *units), 2);
    } else if (high <= 14) {
      AppendWpCharUtf8(out.text, WpCharTable::kWp6, high, low);
    } else if (high == 0xF9 && low == 0x0A) {
      out.text.push_back('\n');
    }
    at += 2 * *units;
  }
  return out;
}

std::string Wp5TextToUtf8(ByteSpan text, std::size_t max_chars) {
  std::string out;
  std::size_t chars = 0;
  std::size_t at = 0;
  while (at < text.size() && chars < max_chars) {
    const std::uint8_t b = text[at];
    if (b == 0) break;
    const auto length = Wp5ItemLength(text, at);
    if (!length || at + *length > text.size()) break;
    switch (ClassifyWp5Byte(b)) {
      case Wp5ByteClass::kSpace:
      case Wp5ByteClass::kAscii:
        out.push_back(static_cast<char>(b));
        ++chars;
        break;
      case Wp5ByteClass::kFixedLengthCode:
        if (b == kWp5FirstFixedCode) {
          AppendWpCharUtf8(out, WpCharTable::kWp5, text[at + 2], text[at + 1]);
          ++chars;
        }
        break;
      case Wp5ByteClass::kControl:
      case Wp5ByteClass::kSingleByteCode:
        if (const std::string_view shown = Wp5SingleByteText(b); !shown.empty()) {
          out.append(shown);
          ++chars;
        }
        break;
      default:
        break;
    }
    at += *length;
  }
  return out;
}

bool IsValidUtf8(ByteSpan text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = DecodeUtf8At(text, at).length;
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string ToValidUtf8(ByteSpan text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = DecodeUtf8At(text, at).length;
    if (length == 0) {
      AppendUtf8(out, 0xFFFD);
      ++at;
    } else {
      out.append(reinterpret_cast<const char*>(text.data() + at), length);
      at += length;
    }
  }
  return out;
}

}  // namespace wp
