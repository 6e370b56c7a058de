// Printing to a pipe: rendered pages as UTF-8 text flowing one into the
// next, and the plain copy of files that are not WordPerfect documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/byte_stream.h"
#include "formats/bytes.h"
#include "viewer/render/screen_page.h"

namespace wp::quorvel {

// Buffered writes to a file descriptor. The first failing write is kept
// and every later one is dropped. With fd -1 nothing is written: the text
// stays in the buffer for its owner to take.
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
// The first `end` cells of a row as AppendRow writes them; a grapheme cell
// (of `graphemes`) is written whole, the second column of a wide
// character not at all.
void AppendCells(std::string& out, std::span<const char32_t> cells, std::size_t end,
                 const Graphemes& graphemes = Graphemes::None());

// Text printed as one flow: the rows of rendered pages follow one another
// without a seam, a page break that the document holds is a line holding a
// single form feed, and empty lines are printed only when text follows them
// in the same file (so none trail a file or stand before a form feed). With
// several files in one run, each begins with a heading line.
class PagePrinter {
 public:
  explicit PagePrinter(OutputSink& sink) : sink_(sink) {}

  // Begins the output of one file. A non-empty `heading` gives the line
  // "==> heading <==" and an empty line, after an empty line when anything
  // was printed before, as head(1) does with several files.
  void BeginFile(std::string_view heading);
  // Ends the file: the empty lines still held are dropped.
  void EndFile() { held_empty_lines_ = 0; }

  // The rows of one page: `row(r)` gives the cells of row r (0-based) for
  // r below `rows`; `break_before(r)` tells that a form feed line comes
  // before row r (r = `rows`: after the last row).
  // Grapheme cells refer to `graphemes`.
  template <class RowCells, class BreakBefore>
  void PrintRows(std::size_t rows, RowCells row, BreakBefore break_before,
                 const Graphemes& graphemes = Graphemes::None()) {
    std::string& out = sink_.buffer();
    for (std::size_t r = 0; r <= rows; ++r) {
      if (break_before(r)) FormFeed();
      if (r == rows) break;
      const std::span<const char32_t> cells = row(r);
      const std::size_t length = TrimmedLength(cells);
      if (length == 0) {
        ++held_empty_lines_;
        continue;
      }
      out.append(held_empty_lines_, '\n');
      held_empty_lines_ = 0;
      AppendCells(out, cells, length, graphemes);
      out.push_back('\n');
      sink_.Commit();
    }
  }

  // A line holding a single form feed; the empty lines held before it are
  // dropped.
  void FormFeed();

  // The plain copy of everything `reader` holds from offset 0 (see
  // PlainTextCopier). False when a read fails: `error` tells why.
  bool CopyPlain(ByteReader& reader, int& error);

  OutputSink& sink() { return sink_; }

 private:
  OutputSink& sink_;
  bool printed_ = false;  // a file was begun before
  std::size_t held_empty_lines_ = 0;
};

// Bytes looked at to tell text from binary data.
inline constexpr std::size_t kTextSniffSize = 64 * 1024;

// Whether the input looks like text: no NUL byte among the first 64 KiB
// from offset 0, the rule grep and less use. `failed` is set (and the
// answer is false) when a read fails.
bool LooksLikeText(ByteReader& reader, bool& failed);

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
