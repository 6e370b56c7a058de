// Printing to a pipe: rendered pages as UTF-8 text, one after another, and
// the plain copy of files that are not WordPerfect documents.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/byte_stream.h"
#include "formats/bytes.h"

namespace wp::quorvel {

// Buffered writes to a file descriptor. The first failing write is kept
// and every later one is dropped.
class OutputSink {
 public:
  explicit OutputSink(int fd) : fd_(fd) { buffer_.reserve(kFlushSize); }
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;
  ~OutputSink() { Flush(); }

  // The buffer to append to; Commit() after appending.
  std::string& buffer() { return buffer_; }
  void Commit() {
    if (buffer_.size() >= kFlushSize) Flush();
  }
  bool Flush();
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }

 private:
  static constexpr std::size_t kFlushSize = 1 << 16;
  int fd_;
  int error_ = 0;
  std::string buffer_;
};

// Appends one row of cell characters as UTF-8, trailing blanks removed. A
// cell holding no character (0) is a blank; a control character never gets
// through: below U+0020 and U+007F it is shown by its code page 437 glyph,
// U+0080 to U+009F as U+FFFD.
void AppendRow(std::string& out, std::span<const char32_t> cells);

// Cells of a row up to its last one that is not blank.
std::size_t TrimmedLength(std::span<const char32_t> cells);
// The first `end` cells of a row as AppendRow writes them.
void AppendCells(std::string& out, std::span<const char32_t> cells, std::size_t end);

// Pages and copied files in the order printed, with one empty line between
// two of them.
class PagePrinter {
 public:
  explicit PagePrinter(OutputSink& sink) : sink_(sink) {}

  // One page: `row(r)` gives the cells of row r (0-based) for r below
  // `rows`. The empty rows after the last row with text are left out; a
  // page without any text prints nothing.
  template <class RowCells>
  void PrintPage(std::size_t rows, RowCells row) {
    std::array<std::size_t, kMaxRows> length{};
    rows = std::min(rows, kMaxRows);
    std::size_t last = 0;  // 1 + the last row with text
    for (std::size_t r = 0; r < rows; ++r) {
      length[r] = TrimmedLength(row(r));
      if (length[r] != 0) last = r + 1;
    }
    if (last == 0) return;
    BeginBlock();
    std::string& out = sink_.buffer();
    for (std::size_t r = 0; r < last; ++r) {
      AppendCells(out, row(r), length[r]);
      out.push_back('\n');
    }
    sink_.Commit();
  }

  // A block of text printed as it is (it ends with a line end).
  void PrintText(std::string_view text);

  // The plain copy of everything `reader` holds from offset 0 (see
  // PlainTextCopier). False when a read fails: `error` tells why.
  bool CopyPlain(ByteReader& reader, int& error);

  OutputSink& sink() { return sink_; }

  // Rows of the tallest page.
  static constexpr std::size_t kMaxRows = 66;

 private:
  void BeginBlock();
  // Appends to the block under way, opening one first when none is.
  void Append(std::string_view text);

  OutputSink& sink_;
  bool printed_ = false;
  bool in_text_ = false;
};

// The plain copy of a file that is not a WordPerfect document. Valid UTF-8
// passes unchanged (a line end "\r\n" becomes "\n"); every other byte is
// shown by its code page 437 glyph, and so are the control bytes other than
// tab and line feed and the UTF-8 forms of U+0080 to U+009F, so that no
// byte reaches a terminal as a control character. Fed in pieces of any
// size; Finish adds a final line end when the text lacks one.
class PlainTextCopier {
 public:
  void Feed(ByteSpan bytes, std::string& out);
  void Finish(std::string& out);

 private:
  void Byte(std::uint8_t b, std::string& out);
  void FlushPending(std::string& out);
  void Emit(std::string& out, char c);

  std::uint8_t pending_[4]{};
  std::size_t pending_length_ = 0;  // bytes of a UTF-8 sequence not yet complete
  bool carriage_return_ = false;
  bool empty_ = true;
  bool ends_with_line_end_ = false;
};

}  // namespace wp::quorvel
