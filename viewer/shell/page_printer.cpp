/*
 * Turns rows of screen cells and raw file bytes into UTF-8 text that gathers in an OutputSink and
 * leaves through write(2). On the page path a row is trimmed, encoded cell by cell and closed with
 * a line feed; on the plain path, blocks from a ByteReader run byte by byte through a
 * PlainTextCopier. Both append to the sink's buffer and then call Commit, so long output leaves in
 * pieces. The copier carries state from one block to the next, so Finish has to follow the last
 * Feed.
 */
#include "viewer/shell/page_printer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "formats/charset.h"

namespace wp::quorvel {
namespace {

bool IsBlankCell(char32_t c) {
  return c == U' ' || c == 0;
}

}  // namespace

// A negative descriptor leaves the buffer untouched and counts as success. Otherwise the buffer is
// emptied even after a failure, and because error_ stays set, later calls skip the loop and
// discard their text.
bool OutputSink::Flush() {
  if (fd_ < 0) return true;
  std::size_t done = 0;
  while (error_ == 0 && done < buffer_.size()) {
    const ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  buffer_.clear();
  return error_ == 0;
}

std::size_t TrimmedLength(std::span<const char32_t> cells) {
  std::size_t end = cells.size();
  // Four cells at a time: a blank (U+0020 or 0) has no bit set but 0x20.
  constexpr std::uint64_t kNotBlank = ~std::uint64_t{0x0000002000000020};
  // A group holding a character ends this loop, and the single-cell loop below finds the exact
  // end. With ten cells and the last character at index 4, end goes from 10 to 6 here and then to
  // 5.
  while (end >= 4) {
    std::uint64_t pair[2];
    std::memcpy(pair, cells.data() + end - 4, sizeof pair);
    if (((pair[0] | pair[1]) & kNotBlank) != 0) break;
    end -= 4;
  }
  while (end > 0 && IsBlankCell(cells[end - 1])) --end;
  return end;
}

void AppendCells(std::string& out, std::span<const char32_t> cells, std::size_t end,
                 const Graphemes& graphemes) {
  // Printable ASCII, by far the most cells, is written in place.
  const std::size_t base = out.size();
  out.resize(base + end);
  char* ascii = out.data() + base;
  std::size_t i = 0;
  // The subtraction is unsigned, so a cell below 0x20 wraps to a huge value and one comparison
  // checks both ends of 0x20 to 0x7E. An empty cell (0) leaves the loop too.
  while (i < end && cells[i] - 0x20 < 0x5F) {
    ascii[i] = static_cast<char>(cells[i]);
    ++i;
  }
  if (i == end) return;
  // The rest is written through a pointer into room for the longest
  // encoding of each cell; a grapheme cell, of any length, makes room for
  // itself.
  out.resize(base + i + 4 * (end - i));
  std::size_t at = base + i;
  for (; i < end; ++i) {
    char32_t c = cells[i];
    if (c == kWideTail) continue;
    if (IsGraphemeCell(c)) {
      const std::u32string_view text = graphemes.Text(c);
      // Makes room for this grapheme and four bytes for each cell after it. The resize may move
      // the storage, so out.data() is fetched afresh for each write.
      out.resize(at + 4 * std::max<std::size_t>(text.size(), 1) + 4 * (end - i - 1));
      if (text.empty()) at += EncodeUtf8(U'\uFFFD', out.data() + at);
      for (const char32_t p : text)
        at += EncodeUtf8(IsC1Control(p) || p < 0x20 ? U'\uFFFD' : p, out.data() + at);
      continue;
    }
    if (c == 0) {
      c = U' ';
    } else if (c < 0x20 || c == 0x7F) {
      c = Cp437ToUnicode(static_cast<std::uint8_t>(c));
    } else if (IsC1Control(c)) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out[at++] = static_cast<char>(c);
    } else {
      at += EncodeUtf8(c, out.data() + at);
    }
  }
  out.resize(at);
}

void AppendRow(std::string& out, std::span<const char32_t> cells) {
  AppendCells(out, cells, TrimmedLength(cells));
}

// Empty input counts as text. A false answer can mean a NUL byte or a failed read, and only
// `failed` tells them apart.
bool LooksLikeText(ByteReader& reader, bool& failed) {
  failed = false;
  if (!reader.Seek(0)) {
    failed = true;
    return false;
  }
  std::uint8_t block[4096];
  std::size_t seen = 0;
  while (seen < kTextSniffSize) {
    const std::size_t want = std::min(sizeof block, kTextSniffSize - seen);
    const std::ptrdiff_t got = reader.Read(std::span(block, want));
    if (got < 0) {
      failed = true;
      return false;
    }
    if (got == 0) break;
    const std::uint8_t* begin = block;
    const std::uint8_t* end = begin + got;
    if (std::find(begin, end, std::uint8_t{0}) != end) return false;
    seen += static_cast<std::size_t>(got);
  }
  return true;
}

void PagePrinter::BeginFile(std::string_view heading) {
  held_empty_lines_ = 0;
  if (!heading.empty()) {
    std::string& out = sink_.buffer();
    if (printed_) out.push_back('\n');
    out += "==> ";
    out += heading;
    out += " <==\n\n";
    sink_.Commit();
  }
  printed_ = true;
}

void PagePrinter::FormFeed() {
  held_empty_lines_ = 0;
  sink_.buffer() += "\f\n";
  sink_.Commit();
}

// True means that reading succeeded; a failed write shows in the sink's error() instead.
bool PagePrinter::CopyPlain(ByteReader& reader, int& error) {
  constexpr std::size_t kBlock = 20000;
  std::uint8_t block[kBlock];
  PlainTextCopier copier;
  if (!reader.Seek(0)) {
    error = reader.last_error();
    return false;
  }
  for (;;) {
    const std::ptrdiff_t got = reader.Read(block);
    if (got < 0) {
      error = reader.last_error();
      return false;
    }
    if (got == 0) break;
    copier.Feed(ByteSpan(block, static_cast<std::size_t>(got)), sink_.buffer());
    sink_.Commit();
  }
  copier.Finish(sink_.buffer());
  sink_.Commit();
  return true;
}

void PlainTextCopier::Emit(std::string& out, char c) {
  out.push_back(c);
  empty_ = false;
  ends_with_line_end_ = c == '\n';
}

void PlainTextCopier::FlushPending(std::string& out) {
  for (std::size_t i = 0; i < pending_length_; ++i) {
    AppendUtf8(out, Cp437ToUnicode(pending_[i]));
    empty_ = false;
    ends_with_line_end_ = false;
  }
  pending_length_ = 0;
}

// At most one thing is held back between calls: a carriage return waiting for a possible line
// feed, or the start of a UTF-8 sequence in pending_.
void PlainTextCopier::Byte(std::uint8_t b, std::string& out) {
  if (carriage_return_) {
    carriage_return_ = false;
    if (b == '\n') {
      Emit(out, '\n');
      return;
    }
    AppendUtf8(out, Cp437ToUnicode('\r'));
    ends_with_line_end_ = false;
  }
  if (pending_length_ != 0) {
    pending_[pending_length_++] = b;
    const Utf8Sequence sequence = DecodeUtf8At(ByteSpan(pending_, pending_length_), 0);
    if (sequence.cut_short) return;
    if (sequence.length != 0 && !IsC1Control(sequence.value)) {
      out.append(reinterpret_cast<const char*>(pending_), pending_length_);
      empty_ = false;
      ends_with_line_end_ = false;
      pending_length_ = 0;
      return;
    }
    // The new byte is taken off again, the bytes before it become glyphs, and it is then judged
    // alone. C2 85 decodes to U+0085, a C1 control, so C2 and 85 come out as two glyphs.
    --pending_length_;
    FlushPending(out);  // then `b` begins afresh
  }
  if (b == '\t' || b == '\n' || (b >= 0x20 && b < 0x7F)) {
    Emit(out, static_cast<char>(b));
  } else if (b == '\r') {
    carriage_return_ = true;
    empty_ = false;
  } else if (DecodeUtf8At(ByteSpan(&b, 1), 0).cut_short) {
    pending_[0] = b;
    pending_length_ = 1;
  } else {
    AppendUtf8(out, Cp437ToUnicode(b));
    empty_ = false;
    ends_with_line_end_ = false;
  }
}

void PlainTextCopier::Feed(ByteSpan bytes, std::string& out) {
  for (std::uint8_t b : bytes) Byte(b, out);
}

void PlainTextCopier::Finish(std::string& out) {
  if (carriage_return_) {
    carriage_return_ = false;
    AppendUtf8(out, Cp437ToUnicode('\r'));
    ends_with_line_end_ = false;
  }
  FlushPending(out);
  // An empty file stays empty: a line end is added only when something was copied.
  if (!empty_ && !ends_with_line_end_) Emit(out, '\n');
}

}  // namespace wp::quorvel
