#include "viewer/render/renderer.h"

#include <algorithm>

#include "formats/charset.h"
#include "formats/wp_unicode.h"

namespace wp {
namespace {

// Consecutive items that may leave their position where it was while the
// page still has room (a rewritten byte met again, a box anchor met again
// after its packet). More means the input makes no progress: one byte is
// then passed so that rendering always ends.
constexpr int kMaxStalledItems = 8;

constexpr std::string_view kTitlePrefix = "File: ";
constexpr std::string_view kLabelPrefix = "P. ";

}  // namespace

void LineBuffer::Append(char32_t c) {
  const int columns = CodePointWidth(c);
  if (columns == 0 && length >= 1) {
    int at = length;
    if (chars[at] == kWideTail && at > 1) --at;
    chars[at] = graphemes.Extend(chars[at], c);
    return;
  }
  if (length + std::max(columns, 1) > kMaxLineLength) return;
  chars[++length] = c;
  marks[length] = 0;
  if (columns == 2) {
    chars[++length] = kWideTail;
    marks[length] = 0;
  }
}

RenderSettings MakeRenderSettings(int screen_rows, int screen_columns, bool rewrap,
                                  int line_width) {
  RenderSettings settings;
  settings.screen_rows = std::clamp(screen_rows, kMinScreenRows, kMaxScreenRows);
  settings.text_rows = settings.screen_rows - 2;
  settings.screen_columns = std::clamp(screen_columns, kMinLineWidth, kMaxPageWidth);
  settings.rewrap = rewrap;
  if (rewrap) {
    settings.page_width = settings.screen_columns;
    settings.line_width = std::clamp(line_width, kMinLineWidth, settings.page_width);
  } else {
    settings.page_width = kUnwrappedPageWidth;
    settings.line_width = kUnwrappedLineWidth;
  }
  return settings;
}

Renderer::Renderer(MessageSink& sink) : sink_(sink) {
  title_text_.reserve(128);
}

void Renderer::Configure(const RenderSettings& settings) {
  settings_ = settings;
  settings_.text_rows = std::clamp(settings_.text_rows, 1, kMaxScreenRows);
  settings_.line_width = std::clamp(settings_.line_width, kMinLineWidth, kMaxPageWidth);
  settings_.screen_columns = std::clamp(settings_.screen_columns, 1, kMaxPageWidth);
  if (settings_.classic) settings_.whole_characters = false;
}

bool Renderer::StartDocument(const DocumentSource& source) {
  ReleasePacket(*this);
  notes.window_box = BoxProgress{};
  ForgetShownPackets(notes);
  wp5.decoder = DecoderState{};
  wp5.line_end_owed = false;
  wp5.caption_lead_owed = false;
  // A grid begins at its first line (the list counters go on as they are).
  table.grid_line = 0;
  table.as_list = false;
  source_ = source;
  first_page_number = PageNumber{};
  current_page_number = PageNumber{};
  in_note = false;
  in_box = false;
  in_section = false;
  // A note-end code without its note-start code must not load the note of
  // an earlier document (or of the last rendering of this one).
  note_packet = 0;
  hanging_indent = false;
  hidden_depth = 0;
  skip_depth = 0;
  emphasis_ = 0;
  carry_.Clear();
  flush_right_from_ = 0;
  ends_inside_code_ = false;
  return OpenWindowAt(source_.text_start);
}

Renderer::PageStart Renderer::SavePageStart() const {
  PageStart start;
  start.offset = window_.StreamOffset(window_.pos);
  start.page_number = current_page_number;
  start.table = table;
  start.wp5 = wp5;
  start.hidden_depth = hidden_depth;
  start.skip_depth = skip_depth;
  start.note_packet = note_packet;
  start.hanging_indent = hanging_indent;
  start.centre_next_line = centre_next_line;
  start.emphasis = emphasis_;
  start.resumable =
      !in_note && !in_box && !in_section && !notes.packet.loaded && wp5.Outside() && !read_failed_;
  return start;
}

bool Renderer::ResumeAt(const PageStart& start, std::u32string_view carried) {
  ReleasePacket(*this);
  notes.window_box = BoxProgress{};
  current_page_number = start.page_number;
  first_page_number = start.page_number;
  table = start.table;
  wp5 = start.wp5;
  hidden_depth = start.hidden_depth;
  skip_depth = start.skip_depth;
  note_packet = start.note_packet;
  hanging_indent = start.hanging_indent;
  centre_next_line = start.centre_next_line;
  emphasis_ = start.emphasis;
  in_note = false;
  in_box = false;
  in_section = false;
  carry_.Clear();
  if (settings_.whole_characters) {
    for (const char32_t c : carried) carry_.Append(c);
  } else {
    carry_.length = static_cast<int>(std::min<std::size_t>(carried.size(), kMaxLineLength));
    std::copy_n(carried.begin(), carry_.length, carry_.chars.begin() + 1);
    std::fill_n(carry_.marks.begin() + 1, carry_.length, std::uint8_t{0});
  }
  return OpenWindowAt(start.offset);
}

void Renderer::AppendCarriedText(std::u32string& out) const {
  for (const char32_t c : carry_.View()) AppendCellText(c, carry_.graphemes, out);
}

// An empty window read afresh from `offset` of the stream; false when the
// read fails (or there is nothing to read from).
bool Renderer::OpenWindowAt(std::uint64_t offset) {
  end_reached_ = false;
  read_failed_ = false;
  window_.length = 0;
  window_.pos = 1;
  window_.at_end = true;
  if (source_.reader == nullptr) return false;
  if (!FillStreamWindow(*source_.reader, window_, offset, source_.piped)) {
    read_failed_ = true;
    return false;
  }
  return true;
}

bool Renderer::RefillIfDue() {
  if (read_failed_) return false;
  if (window_.pos <= kStreamRefillThreshold || source_.reader == nullptr || !NeedRefill(window_)) {
    return true;
  }
  if (!RefillStreamWindow(*source_.reader, window_)) read_failed_ = true;
  return !read_failed_;
}

bool Renderer::RefillNow() {
  if (read_failed_) return false;
  if (source_.reader == nullptr || window_.at_end) return true;
  if (!RefillStreamWindow(*source_.reader, window_)) read_failed_ = true;
  return !read_failed_;
}

void Renderer::NoteItemPastEnd() {
  if (AtFileEnd()) ends_inside_code_ = true;
}

bool Renderer::AtFileEnd() const {
  // In piped input a window that stops at the next document's signature
  // may stop inside a code whose bytes merely hold a signature.
  return window_.at_end && !window_.next_document_found && !window_.Exhausted();
}

bool Renderer::DocumentExhausted() const {
  return window_.Exhausted() && !notes.packet.Pending();
}

RenderStatus Renderer::RenderPage(ScreenPage& page, std::string_view document_name) {
  page_ = &page;
  ClearPage(page, settings_.text_attribute);
  const RenderStatus status = Render();

  std::string& text = title_text_;
  text.assign(kTitlePrefix);
  text.append(document_name);
  page.SetTitle(text);
  text.assign(kLabelPrefix);
  text.append(FormatPageNumber(first_page_number));
  if (text.size() > kPageLabelLength) text.resize(kPageLabelLength);
  if (!(first_page_number == current_page_number)) {
    text.push_back('-');
    text.append(FormatPageNumber(current_page_number));
  }
  page.SetLabel(text);
  page.SetNumbers(first_page_number, current_page_number);
  page_ = nullptr;
  return status;
}

RenderStatus Renderer::RenderRows(RowSink& rows) {
  rows_ = &rows;
  const RenderStatus status = Render();
  rows_ = nullptr;
  return status;
}

RenderStatus Renderer::Render() {
  centre_width_ = std::min(settings_.line_width, settings_.screen_columns);
  page_ended_here = false;
  page_number_set_here = false;
  first_page_number = current_page_number;

  breaks_.fill(false);
  end_reached_ = false;
  // A page begins with a new line: no flush-right text is pending.
  flush_right_from_ = 0;
  row_ = 1;
  line_.Clear();
  StartLine();
  carry_.length = 0;
  column_ = line_.length + 1;

  RenderStatus status = RenderStatus::kPage;
  int stalled = 0;
  while (row_ <= settings_.text_rows) {
    if (read_failed_) {
      status = RenderStatus::kReadFailed;
      break;
    }
    if (DocumentExhausted()) {
      SetLineLength(column_ - 1);
      EmitLine();
      row_ = settings_.text_rows + 1;
      end_reached_ = true;
      break;
    }
    std::size_t* position = nullptr;
    std::size_t before = 0;
    if (source_.generation == Generation::kWp6) {
      const ItemSource item = NextItemSource(*this);
      position = item.position;
      if (position != nullptr) {
        before = *position;
        StepWp6(*this, item.bytes, *item.position);
      }
    } else {
      position = &window_.pos;
      before = window_.pos;
      StepWp5(*this);
    }
    if (position != nullptr && *position == before && row_ <= settings_.text_rows) {
      if (++stalled > kMaxStalledItems) {
        ++*position;
        stalled = 0;
      }
    } else {
      stalled = 0;
    }
    if (!RefillIfDue()) {
      status = RenderStatus::kReadFailed;
      break;
    }
    if (window_.Overrun()) {
      status = RenderStatus::kWindowOverrun;
      break;
    }
  }
  // A page that the last item filled ends the document when nothing is left
  // to show.
  if (status == RenderStatus::kPage && !end_reached_ && DocumentExhausted() && carry_.length == 0) {
    end_reached_ = true;
  }
  if (status == RenderStatus::kPage && end_reached_) status = RenderStatus::kDocumentEnded;
  return status;
}

// ---- Line primitives ----

void Renderer::StartLine() {
  if (hanging_indent) {
    std::fill_n(line_.chars.begin() + 1, kIndentWidth, U' ');
    std::fill_n(line_.marks.begin() + 1, kIndentWidth, std::uint8_t{0});
    line_.length = kIndentWidth;
  }
  const int carried = std::min(carry_.length, kMaxLineLength - line_.length);
  CopyCells(carry_.chars.data() + 1, static_cast<std::size_t>(carried), carry_.graphemes,
            line_.chars.data() + 1 + line_.length, line_.graphemes);
  std::copy_n(carry_.marks.begin() + 1, carried, line_.marks.begin() + 1 + line_.length);
  line_.length += carried;
}

void Renderer::Emphasis(TextAttribute attribute, bool on) {
  if (settings_.classic) return;
  std::uint8_t bit = 0;
  switch (attribute) {
    case TextAttribute::kBold:
      bit = emphasis::kBold;
      break;
    case TextAttribute::kUnderline:
    case TextAttribute::kDoubleUnderline:
      bit = emphasis::kUnderline;
      break;
    case TextAttribute::kItalic:
      bit = emphasis::kItalic;
      break;
    case TextAttribute::kRedline:
    case TextAttribute::kStrikeout:
      bit = emphasis::kReverse;
      break;
    default:
      return;
  }
  emphasis_ =
      on ? static_cast<std::uint8_t>(emphasis_ | bit) : static_cast<std::uint8_t>(emphasis_ & ~bit);
}

void Renderer::PutWpChar(std::uint8_t set, std::uint8_t number, char32_t one_column) {
  const WpText text = WpCharText(
      source_.generation == Generation::kWp5 ? WpCharTable::kWp5 : WpCharTable::kWp6, set, number);
  if (text.empty()) {
    PutChar(one_column);
  } else if (text.count == 1 && text.width == 1) {
    PutChar(text.code_points[0]);
  } else {
    PutCodePoints(text.View());
  }
}

void Renderer::PutCodePoints(std::u32string_view text) {
  // The cells of one character go onto the line together and the line
  // wraps after them, so that a wrap at the foot of a page carries them
  // all: a wide character that finds one column left goes to the next line
  // whole, and its marks with it.
  for (const char32_t c : text) {
    const int columns = CodePointWidth(c);
    if (columns == 0 && column_ > 1) {
      PutMark(c);
      continue;
    }
    StoreChar(c);
    if (columns == 2) StoreChar(kWideTail);
  }
  if (column_ - 1 > settings_.line_width) {
    --column_;
    WrapLine();
  }
}

void Renderer::PutMark(char32_t mark) {
  int at = std::min(column_ - 1, kMaxLineLength);
  if (at >= 2 && line_.chars[at] == kWideTail) --at;
  if (at >= 1) line_.chars[at] = line_.graphemes.Extend(line_.chars[at], mark);
}

void Renderer::StoreChar(char32_t ch) {
  if (column_ >= 1 && column_ <= kMaxLineLength) {
    line_.chars[column_] = ch;
    line_.marks[column_] = emphasis_;
  }
  column_ = std::min(column_ + 1, kMaxLineLength + 1);
}

void Renderer::PutCharAndWrap(char32_t ch) {
  if (column_ >= 1 && column_ <= kMaxLineLength) {
    line_.chars[column_] = ch;
    line_.marks[column_] = emphasis_;
  }
  if (column_ > settings_.line_width) {
    WrapLine();
  } else {
    ++column_;
  }
}

void Renderer::WrapLine() {
  const int width = settings_.line_width;
  const int last = std::min(column_, kMaxLineLength);
  line_.length = last;
  const auto& chars = line_.chars;
  int k = last;
  while (!((k <= 1 || chars[k] == U' ') && k <= width)) --k;
  bool boundary = chars[k] == U' ' && k != 1;
  if (boundary) {
    // Only the spaces of an indent before it: no word to break after, so the
    // word is cut instead of leaving blank lines behind.
    boundary =
        std::any_of(chars.begin() + 1, chars.begin() + k, [](char32_t c) { return c != U' '; });
    if (!boundary && !settings_.classic) {
      // Unless the word so far would not fit on the next line either: it
      // goes there whole, and the indent stays behind as a line of its own.
      int word = k + 1;
      while (word <= last && chars[word] == U' ') ++word;
      const int next_start = hanging_indent ? kIndentWidth : 0;
      boundary = next_start + (last - word + 1) <= width;
    }
  }
  int from = 0;
  if (boundary) {
    from = k + 1;
    while (from <= last && chars[from] == U' ') ++from;
    column_ = k - 1;
  } else {
    // A wide character is not parted from its second column.
    const bool split = width >= 2 && width + 1 <= last && chars[width + 1] == kWideTail;
    from = split ? width : width + 1;
    column_ = from - 1;
  }
  carry_.Clear();
  carry_.length = std::max(0, last - from + 1);
  CopyCells(chars.data() + from, static_cast<std::size_t>(carry_.length), line_.graphemes,
            carry_.chars.data() + 1, carry_.graphemes);
  std::copy_n(line_.marks.begin() + from, carry_.length, carry_.marks.begin() + 1);
  line_.length = column_;
  EmitLine();
}

void Renderer::EmitLine() {
  line_.length = std::clamp(line_.length, 0, kMaxLineLength);
  if (centre_next_line) {
    centre_next_line = false;
    const int width = std::min(centre_width_, kMaxLineLength);
    const int n = line_.length;
    if (n < width) {
      const int lead = (width - n) / 2;
      std::copy_backward(line_.chars.begin() + 1, line_.chars.begin() + 1 + n,
                         line_.chars.begin() + 1 + lead + n);
      std::fill_n(line_.chars.begin() + 1, lead, U' ');
      std::fill(line_.chars.begin() + 1 + lead + n, line_.chars.begin() + 1 + width, U' ');
      std::copy_backward(line_.marks.begin() + 1, line_.marks.begin() + 1 + n,
                         line_.marks.begin() + 1 + lead + n);
      std::fill_n(line_.marks.begin() + 1, lead, std::uint8_t{0});
      std::fill(line_.marks.begin() + 1 + lead + n, line_.marks.begin() + 1 + width,
                std::uint8_t{0});
      line_.length = width;
    }
    flush_right_from_ = 0;
  } else if (flush_right_from_ > 0) {
    FlushRight(flush_right_from_, std::min(centre_width_, kMaxLineLength));
    flush_right_from_ = 0;
  }
  if (page_ != nullptr) {
    WriteRow(*page_, line_.View(), line_.Marks(), line_.graphemes, row_);
  } else if (rows_ != nullptr) {
    // As a page of its width would hold the row.
    if (row_ >= 1 && row_ <= settings_.text_rows) {
      rows_->Row(line_.View().substr(0, static_cast<std::size_t>(settings_.page_width)),
                 line_.graphemes);
    }
    ++row_;
  } else {
    ++row_;
  }
  line_.Clear();
  StartLine();
  if (row_ <= settings_.text_rows) carry_.length = 0;
  column_ = line_.length + 1;
}

void Renderer::FlushRight(int from, int width) {
  // Blanks after the text do not count: the text itself ends at `width`.
  int last = line_.length;
  while (last >= from && line_.chars[last] == U' ') --last;
  if (from < 1 || last < from || last >= width) return;
  const int shift = width - last;
  std::copy_backward(line_.chars.begin() + from, line_.chars.begin() + last + 1,
                     line_.chars.begin() + width + 1);
  std::copy_backward(line_.marks.begin() + from, line_.marks.begin() + last + 1,
                     line_.marks.begin() + width + 1);
  std::fill_n(line_.chars.begin() + from, shift, U' ');
  std::fill_n(line_.marks.begin() + from, shift, std::uint8_t{0});
  line_.length = width;
}

void Renderer::SetLineLength(int length) {
  line_.length = std::clamp(length, 0, kMaxLineLength);
}

void Renderer::EndLineTrimmed() {
  int c = std::min(column_ - 1, kMaxLineLength);
  while (c > 0 && line_.chars[c] == U' ') --c;
  column_ = std::max(c, 0);
  SetLineLength(column_);
  EmitLine();
}

void Renderer::HardLineEnd() {
  hanging_indent = false;
  SoftLineEnd();
}

void Renderer::SoftLineEnd() {
  if (column_ > 0) SetLineLength(column_ - 1);
  EmitLine();
}

void Renderer::EndLineIfAny() {
  if (column_ <= 1) return;
  // On a page of a single row, a line of nothing but the hanging indent
  // that the page began with would fill the page, and the code that asked
  // for a line of its own would meet the same full page again on every
  // page after it. The spaces are dropped instead.
  if (settings_.text_rows == 1 && row_ == 1 &&
      std::all_of(line_.chars.begin() + 1, line_.chars.begin() + column_,
                  [](char32_t c) { return c == U' '; })) {
    line_.length = 0;
    column_ = 1;
    return;
  }
  SetLineLength(column_ - 1);
  EmitLine();
}

void Renderer::InsertTab() {
  for (int i = 0; i < kIndentWidth; ++i) StoreChar(U' ');
  if (column_ > settings_.line_width) {
    SetLineLength(settings_.line_width);
    EmitLine();
  }
}

void Renderer::SoftBreak() {
  if (!settings_.rewrap) {
    SoftLineEnd();
  } else if (column_ > settings_.line_width) {
    EndLineTrimmed();
  } else {
    PutChar(U' ');
  }
}

void Renderer::CountPageEnd() {
  if (in_note || in_section) return;
  ++current_page_number.value;
  page_ended_here = true;
}

void Renderer::HardPageBreak() {
  if (in_note || in_box) return;
  breaks_[static_cast<std::size_t>(std::clamp(row_, 1, settings_.text_rows + 1))] = true;
}

void Renderer::SetLine(std::string_view ascii) {
  column_ = 1;
  AppendLine(ascii);
}

void Renderer::AppendLine(std::string_view ascii) {
  // Markers are plain, whatever text they stand in.
  const std::uint8_t emphasis = emphasis_;
  emphasis_ = 0;
  for (const char c : ascii) StoreChar(Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  emphasis_ = emphasis;
  SetLineLength(column_ - 1);
}

void Renderer::AppendText(std::u32string_view text) {
  const std::uint8_t emphasis = emphasis_;
  emphasis_ = 0;
  for (const char32_t c : text) StoreChar(c);
  emphasis_ = emphasis;
  SetLineLength(column_ - 1);
}

void Renderer::AppendCentred(std::string_view ascii, int width) {
  const int n = static_cast<int>(ascii.size());
  if (n >= width) {
    AppendLine(ascii);
    return;
  }
  const int lead = (width - n) / 2;
  for (int i = 0; i < lead; ++i) StoreChar(U' ');
  AppendLine(ascii);
  for (int i = lead + n; i < width; ++i) StoreChar(U' ');
  SetLineLength(column_ - 1);
}

void Renderer::WriteLine() {
  SetLineLength(column_ - 1);
  EmitLine();
}

}  // namespace wp
