/*
 * Prepares text for a terminal in two ways: it escapes control and invalid bytes, and it measures
 * or shortens text by display columns. ForStream escapes only when IsTerminalStream finds a
 * terminal, while EscapeRecordForTerminal does so regardless and leaves that choice to its caller.
 * TextColumns and ShortenMiddle both build on Clusters, so they agree on widths. Escaping and
 * measuring decode with DecodeUtf8At and take a length of 0 as one invalid byte, which keeps their
 * loops moving.
 */
#include "runtime/terminal_text.h"

#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "formats/charset.h"

namespace wp {
namespace {

struct CharRange {
  char32_t first;
  char32_t last;
};

// Combining marks and other characters that take no column of their own.
constexpr CharRange kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
};

// Characters a terminal shows two columns wide.
constexpr CharRange kWide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Both ends of a range count as inside. The scan is linear, so the tables need not be sorted.
template <std::size_t N>
bool InRanges(const CharRange (&ranges)[N], char32_t c) {
  for (const CharRange& range : ranges) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

// One character and the combining marks after it, as one unit of display.
struct Cluster {
  std::size_t begin = 0;
  std::size_t end = 0;
  int columns = 0;
};

// The clusters cover the text without gaps, `begin` and `end` being byte offsets. A zero-width
// character extends the cluster before it: "e" and U+0301 make one cluster of bytes 0 to 3, one
// column wide. At the start of the text there is none to extend, so it opens a cluster of 0
// columns.
std::vector<Cluster> Clusters(std::string_view utf8) {
  std::vector<Cluster> clusters;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const Utf8Sequence sequence = DecodeUtf8At(utf8, at);
    const std::size_t length = sequence.length == 0 ? 1 : sequence.length;
    const int columns = sequence.length == 0 ? 1 : CharColumns(sequence.value);
    if (columns == 0 && !clusters.empty()) {
      clusters.back().end = at + length;
    } else {
      clusters.push_back({at, at + length, columns});
    }
    at += length;
  }
  return clusters;
}

void AppendEscaped(std::string& out, std::uint8_t byte) {
  static constexpr char kNamed[] = "abtnvfr";  // 0x07 .. 0x0D
  out += '\\';
  if (byte >= 0x07 && byte <= 0x0D) {
    out += kNamed[byte - 0x07];
    return;
  }
  // Two, three and three bits make the octal digits: 0x9B gives 2, 3 and 3, shown as \233.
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
      // A C1 control is a valid sequence of two bytes, and both are escaped: U+0085 shows as
      // \302\205. After an invalid byte, decoding starts afresh at the next one.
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
  // Held over both the search and the insertion, so that two threads cannot add the same stream
  // twice.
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

std::string EscapeRecordForTerminal(std::string_view record) {
  std::string_view line_end;
  // "\r\n" has to be tried first: a record ending so also ends with "\n", and its carriage return
  // would then be escaped as text.
  for (std::string_view end : {std::string_view("\r\n"), std::string_view("\n")}) {
    if (record.ends_with(end)) {
      line_end = end;
      break;
    }
  }
  record.remove_suffix(line_end.size());
  std::string shown = EscapeForTerminal(record);
  shown.append(line_end);
  return shown;
}

int CharColumns(char32_t c) {
  if (InRanges(kZeroWidth, c)) return 0;
  if (InRanges(kWide, c)) return 2;
  return 1;
}

int TextColumns(std::string_view utf8) {
  int columns = 0;
  for (const Cluster& cluster : Clusters(utf8)) columns += cluster.columns;
  return columns;
}

std::string ShortenMiddle(std::string_view utf8, int columns) {
  if (columns <= 0) return {};
  const std::vector<Cluster> clusters = Clusters(utf8);
  int total = 0;
  for (const Cluster& cluster : clusters) total += cluster.columns;
  if (total <= columns) return std::string(utf8);
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  // One column is set aside for the ellipsis. With `columns` 10 the budget is 9: the head may use
  // 4, and the tail gets 5 or whatever more the head left.
  const int budget = columns - 1;
  const int head_budget = budget / 2;
  std::size_t head_end = 0;  // clusters kept from the front
  int head_used = 0;
  for (; head_end < clusters.size(); ++head_end) {
    if (head_used + clusters[head_end].columns > head_budget) break;
    head_used += clusters[head_end].columns;
  }
  // The end gets every column the beginning left, so a wide character that
  // did not fit there does not waste them.
  const int tail_budget = budget - head_used;
  std::size_t tail_begin = clusters.size();  // first cluster kept at the back
  // Head and tail together stay within the budget, which is less than the total width, so at least
  // one cluster is always left out between them.
  for (int used = 0; tail_begin > head_end; --tail_begin) {
    if (used + clusters[tail_begin - 1].columns > tail_budget) break;
    used += clusters[tail_begin - 1].columns;
  }
  std::string out(utf8.substr(0, head_end == 0 ? 0 : clusters[head_end - 1].end));
  out += kEllipsis;
  // When no cluster fits at the back, tail_begin is one past the last and must not be used as an
  // index; the text then ends with the ellipsis.
  if (tail_begin < clusters.size()) out += utf8.substr(clusters[tail_begin].begin);
  return out;
}

void WriteTextLine(std::FILE* stream, std::string_view line) {
  const std::string shown = ForStream(stream, line);
  std::fwrite(shown.data(), 1, shown.size(), stream);
  // Written apart from the text, since ForStream would escape a line feed on a terminal.
  std::fputc('\n', stream);
}

}  // namespace wp
