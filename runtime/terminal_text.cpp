#include "runtime/terminal_text.h"

#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "formats/charset.h"

namespace wp {
namespace {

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
    const Utf8Sequence sequence = DecodeUtf8At(text, at);
    const std::size_t length = sequence.length;
    const char32_t c = sequence.value;
    if (length == 0 || IsC1Control(c) || c < 0x20 || c == 0x7F) {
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
