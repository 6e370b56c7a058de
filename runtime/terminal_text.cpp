#include "runtime/terminal_text.h"

#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace wp {
namespace {

// Length of the valid UTF-8 sequence that starts `text` at `at`, or 0 when
// the byte there does not start one (a stray continuation byte, an overlong
// form, a surrogate, a value above U+10FFFF, a sequence cut short).
std::size_t ValidSequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[at + k]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint8_t low = 0x80;   // range of the second byte
  std::uint8_t high = 0xBF;
  if (lead < 0x80) return 1;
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
    return 0;
  }
  if (text.size() - at < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  }
  return length;
}

void AppendEscaped(std::string& out, std::uint8_t byte) {
  static constexpr char kNamed[] = "abtnvfr";  // 0x07 .. 0x0D
  out += '\\';
  if (byte >= 0x07 && byte <= 0x0D) {
    out += kNamed[byte - 0x07];
    return;
  }
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string EscapeForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::uint8_t lead = static_cast<std::uint8_t>(text[at]);
    const std::size_t length = ValidSequenceLength(text, at);
    // U+0080..U+009F are encoded as C2 80 .. C2 9F.
    const bool c1_control =
        length == 2 && lead == 0xC2 && static_cast<std::uint8_t>(text[at + 1]) <= 0x9F;
    if (length == 0 || c1_control || lead < 0x20 || lead == 0x7F) {
      const std::size_t bytes = length == 0 ? 1 : length;
      for (std::size_t k = 0; k < bytes; ++k) {
        AppendEscaped(out, static_cast<std::uint8_t>(text[at + k]));
      }
      at += bytes;
      continue;
    }
    out.append(text.substr(at, length));
    at += length;
  }
  return out;
}

bool IsTerminalStream(std::FILE* stream) {
  // A few streams in a program's life; each asked once.
  static std::mutex lock;
  static std::vector<std::pair<std::FILE*, bool>> known;
  const std::lock_guard<std::mutex> guard(lock);
  for (const auto& [known_stream, terminal] : known) {
    if (known_stream == stream) return terminal;
  }
  const int fd = ::fileno(stream);
  const bool terminal = fd >= 0 && ::isatty(fd) == 1;
  known.emplace_back(stream, terminal);
  return terminal;
}

std::string ForStream(std::FILE* stream, std::string_view text) {
  if (!IsTerminalStream(stream)) return std::string(text);
  return EscapeForTerminal(text);
}

void WriteTextLine(std::FILE* stream, std::string_view line) {
  const std::string shown = ForStream(stream, line);
  std::fwrite(shown.data(), 1, shown.size(), stream);
  std::fputc('\n', stream);
}

}  // namespace wp
