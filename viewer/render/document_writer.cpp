#include "viewer/render/document_writer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string_view>

#include "formats/charset.h"
#include "viewer/render/notes_boxes.h"

namespace wp {
namespace {

namespace flag = event_flag;

// Styles a writer shows, as bits.
constexpr std::uint8_t kBold = 1;
constexpr std::uint8_t kItalic = 2;
constexpr std::uint8_t kUnderline = 4;
constexpr std::uint8_t kStrike = 8;
// In the order they are opened.
constexpr std::array<std::uint8_t, 4> kStyleOrder = {kStrike, kUnderline, kBold, kItalic};

// Limits on what a damaged table may claim.
constexpr int kMaxColumnSpan = 256;
constexpr int kMaxRowSpan = 1 << 15;
constexpr int kMaxColumns = 1024;
// Merge codes with a name of their own.
constexpr std::uint8_t kWp5EndField = 0x31;
constexpr std::uint8_t kWp5EndRecord = 0x34;
constexpr std::uint8_t kWp6EndField = 0x0A;
constexpr std::uint8_t kWp6EndRecord = 0x0D;
// Packets of notes that hold notes, at most this deep.
constexpr int kMaxPacketDepth = 4;

constexpr std::string_view kStyleSheet =
    "body{font-family:serif;max-width:50em;margin:1em auto;padding:0 1em;line-height:1.4}"
    "p.center{text-align:center}p.right{text-align:right}"
    "table{border-collapse:collapse;margin:1em 0}td{border:1px solid #888;padding:.2em .4em;"
    "vertical-align:top}"
    "header,footer,aside{border-left:3px solid #ccc;padding-left:.6em;color:#555;margin:1em 0}"
    "div.box{border:1px solid #aaa;padding:.4em;margin:1em 0}p.caption{font-style:italic}"
    "hr.page-break{border:0;border-top:1px dashed #aaa}"
    "section.notes{border-top:1px solid #888;margin-top:2em;font-size:.9em}";

// A character a page may hold: a control character, a surrogate or a
// noncharacter (which HTML refuses, and which no document means to show)
// becomes U+FFFD.
char32_t Showable(char32_t c) {
  if (c < 0x20 || c == 0x7F || IsC1Control(c)) return 0xFFFD;
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0xFFFD;
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return 0xFFFD;
  return c;
}

void AppendHtmlChar(std::string& out, char32_t c) {
  switch (c) {
    case U'&':
      out += "&amp;";
      return;
    case U'<':
      out += "&lt;";
      return;
    case U'>':
      out += "&gt;";
      return;
    case U'"':
      out += "&quot;";
      return;
    case U'\'':
      out += "&#39;";
      return;
    default:
      AppendUtf8(out, Showable(c));
  }
}

// Characters Markdown may read as syntax wherever they stand.
constexpr std::string_view kMarkdownSyntax = "\\`*_[]<>|~&#";
constexpr std::array<bool, 128> kMarkdownSyntaxTable = [] {
  std::array<bool, 128> table{};
  for (char c : kMarkdownSyntax) table[static_cast<unsigned char>(c)] = true;
  return table;
}();
// ASCII letters and digits: written as they are in either format.
constexpr std::array<bool, 128> kPlain = [] {
  std::array<bool, 128> table{};
  for (int c = 0; c < 128; ++c) {
    table[static_cast<std::size_t>(c)] =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  return table;
}();
// Characters of a run of plain text that take more than being copied once a
// paragraph has begun (a blank takes more after a blank).
constexpr std::uint8_t kCopied = 0;
constexpr std::uint8_t kEscaped = 1;
constexpr std::uint8_t kBlank = 2;
constexpr std::array<std::uint8_t, 256> kMarkdownAttention = [] {
  std::array<std::uint8_t, 256> table{};
  for (char c : kMarkdownSyntax) table[static_cast<unsigned char>(c)] = kEscaped;
  table[' '] = kBlank;
  return table;
}();
constexpr std::array<std::uint8_t, 256> kHtmlAttention = [] {
  std::array<std::uint8_t, 256> table{};
  for (char c : std::string_view("&<>\"'")) table[static_cast<unsigned char>(c)] = kEscaped;
  table[' '] = kBlank;
  return table;
}();
// Characters that open a block at the start of a line.
constexpr std::string_view kMarkdownLineStart = "-+=>";

struct Block {
  std::string text;  // the inline text of a paragraph, or a whole block (raw)
  bool raw = false;
  std::uint8_t align = 0;  // 0 left, 1 centred, 2 right
  bool caption = false;
};

struct Segment {
  std::uint8_t style = 0;
  std::string text;  // already escaped
};

struct Paragraph {
  std::vector<Segment> segments;
  bool at_start = true;     // no character but blanks yet
  bool digits_only = true;  // every character so far a digit
  std::uint8_t align = 0;
  bool empty() const { return at_start; }
  // Empty again, keeping the first segment's room for the next paragraph.
  void Clear() {
    if (segments.size() > 1) segments.resize(1);
    if (!segments.empty()) segments[0].text.clear();
    at_start = true;
    digits_only = true;
    align = 0;
  }
};

struct TableCell {
  int column = 0;
  int column_span = 1;
  int row_span = 1;
  std::vector<Block> blocks;
};

struct Table {
  int declared_columns = 0;
  std::vector<std::vector<TableCell>> rows;
  std::vector<int> busy;      // rows still covered below, per column
  std::vector<bool> covered;  // this row, per column
  int next_column = 0;
};

enum class FrameKind : std::uint8_t { kBody, kNote, kCell, kSection, kBox };

struct Frame {
  FrameKind kind = FrameKind::kBody;
  Paragraph paragraph;
  std::vector<Block> blocks;  // a note's or cell's
  std::unique_ptr<Table> table;
  std::size_t note = 0;  // kNote: its index
  int column_span = 1;   // kCell
  int row_span = 1;
  bool hidden = false;        // kSection not shown: nothing of it is written
  bool caption = false;       // kBox: its caption is being read
  std::string_view end_tag;   // kSection, kBox (HTML)
  std::string_view end_mark;  // kSection (Markdown)
};

std::string SectionClass(Section s) {
  static constexpr std::array<std::string_view, 6> kClasses = {
      "header-a", "header-b", "footer-a", "footer-b", "watermark-a", "watermark-b"};
  return std::string(kClasses[static_cast<std::size_t>(s)]);
}

}  // namespace

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Sequence seq = DecodeUtf8At(text, at);
    if (seq.length == 0) {
      AppendUtf8(out, 0xFFFD);
      ++at;
      continue;
    }
    AppendHtmlChar(out, seq.value);
    at += seq.length;
  }
  return out;
}

std::string MarkdownEscaped(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Sequence seq = DecodeUtf8At(text, at);
    const char32_t c = seq.length == 0 ? char32_t{0xFFFD} : Showable(seq.value);
    at += seq.length == 0 ? 1 : seq.length;
    if (c < 0x80 && kMarkdownSyntax.find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back('\\');
    }
    AppendUtf8(out, c);
  }
  return out;
}

struct DocumentWriter::State {
  WriterFormat format;
  WriterDocument document;
  PacketEvents* packets;
  std::string& out;
  std::vector<Frame> frames;
  // The notes as they are written after the body, each once it is done.
  std::vector<std::string> notes;
  std::size_t notes_written = 0;
  std::uint8_t style = 0;
  std::array<int, 4> attribute_depth{};  // bold, italic, underline, strike
  int skip_depth = 0;
  int hidden_frames = 0;  // sections open that are not shown
  bool hidden_text = false;
  bool after_soft_hyphen = false;
  // The text the last letter or digit went to, while the next may go there
  // too (see Event).
  std::string* plain_text = nullptr;
  bool in_note_number = false;  // 6.0: the note's number is being read
  std::uint16_t note_packet = 0;
  int packet_depth = 0;
  std::set<std::uint16_t> shown_packets;
  bool finished = false;

  State(WriterFormat f, const WriterDocument& d, PacketEvents* p, std::string& o)
      : format(f), document(d), packets(p), out(o) {
    frames.emplace_back();
  }

  bool markdown() const { return format == WriterFormat::kMarkdown; }

  bool Hidden() const { return skip_depth > 0 || hidden_text || hidden_frames > 0; }

  // --- inline text ----------------------------------------------------

  std::string& SegmentText(Paragraph& p) {
    if (!p.segments.empty() && p.segments.back().text.empty()) {
      p.segments.back().style = style;
    } else if (p.segments.empty() || p.segments.back().style != style) {
      p.segments.push_back({style, {}});
    }
    return p.segments.back().text;
  }

  void AddChar(char32_t c) {
    if (Hidden() || in_note_number) return;
    Paragraph& p = frames.back().paragraph;
    std::string& text = SegmentText(p);
    // Letters and digits need nothing more once a paragraph has begun;
    // the ones that follow go straight to the same text (Event).
    if (c < 0x80 && kPlain[c] && !p.at_start && !p.digits_only) {
      text.push_back(static_cast<char>(c));
      plain_text = &text;
      return;
    }
    c = Showable(c);
    if (markdown()) {
      const bool ascii = c < 0x80;
      const char a = ascii ? static_cast<char>(c) : '\0';
      bool escape = ascii && kMarkdownSyntaxTable[c];
      if (ascii && p.at_start && kMarkdownLineStart.find(a) != std::string_view::npos) {
        escape = true;
      }
      if (!p.at_start && p.digits_only && (a == '.' || a == ')')) escape = true;
      if (escape) text.push_back('\\');
      AppendUtf8(text, c);
      p.digits_only = (p.at_start || p.digits_only) && a >= '0' && a <= '9';
    } else {
      AppendHtmlChar(text, c);
      p.digits_only = false;
    }
    p.at_start = false;
  }

  void AddSpace(char32_t c = U' ') {
    if (Hidden() || in_note_number) return;
    Paragraph& p = frames.back().paragraph;
    std::string& text = SegmentText(p);
    if (c == U' ' && !text.empty() && text.back() == ' ') return;
    AppendUtf8(text, c);
    if (!p.at_start) p.digits_only = false;
  }

  // A run of printable ASCII characters and blanks: what AddChar and
  // AddSpace make of each, with the stretches that need no escaping copied
  // at once.
  void PlainText(std::string_view run) {
    if (run.empty()) return;
    after_soft_hyphen = false;
    plain_text = nullptr;
    if (Hidden() || in_note_number) return;
    Paragraph& p = frames.back().paragraph;
    std::string& text = SegmentText(p);
    const std::array<std::uint8_t, 256>& attention =
        markdown() ? kMarkdownAttention : kHtmlAttention;
    std::size_t at = 0;
    while (at < run.size()) {
      if (!p.at_start && !p.digits_only) {
        // A blank after a blank takes the way of one character (it is
        // dropped): the stretch copied stops before it.
        std::size_t end = at;
        if (run[at] != ' ' || text.empty() || text.back() != ' ') {
          while (end < run.size()) {
            const std::uint8_t kind = attention[static_cast<unsigned char>(run[end])];
            if (kind == kCopied) {
              ++end;
            } else if (kind == kBlank && (end + 1 == run.size() || run[end + 1] != ' ')) {
              ++end;
            } else {
              if (kind == kBlank) ++end;
              break;
            }
          }
        }
        text.append(run.data() + at, end - at);
        at = end;
        if (at == run.size()) break;
      }
      const char c = run[at++];
      if (c == ' ') {
        AddSpace();
      } else {
        AddChar(static_cast<unsigned char>(c));
      }
    }
  }

  // Text the writer makes (a note reference, a merge code), written as is.
  void AddRaw(std::string_view raw) {
    if (Hidden()) return;
    Paragraph& p = frames.back().paragraph;
    SegmentText(p).append(raw);
    p.at_start = false;
    p.digits_only = false;
  }

  void AddMarkdownText(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      const Utf8Sequence seq = DecodeUtf8At(text, at);
      const char32_t c = seq.length == 0 ? char32_t{0xFFFD} : seq.value;
      at += seq.length == 0 ? 1 : seq.length;
      if (c == U' ') {
        AddSpace();
      } else {
        AddChar(c);
      }
    }
  }

  // --- rendering a paragraph -------------------------------------------

  std::string_view OpenTag(std::uint8_t bit) const {
    if (markdown()) {
      switch (bit) {
        case kBold:
          return "**";
        case kItalic:
          return "*";
        case kStrike:
          return "~~";
        default:
          return "";
      }
    }
    switch (bit) {
      case kBold:
        return "<strong>";
      case kItalic:
        return "<em>";
      case kStrike:
        return "<s>";
      default:
        return "<u>";
    }
  }
  std::string_view CloseTag(std::uint8_t bit) const {
    if (markdown()) return OpenTag(bit);
    switch (bit) {
      case kBold:
        return "</strong>";
      case kItalic:
        return "</em>";
      case kStrike:
        return "</s>";
      default:
        return "</u>";
    }
  }

  // The inline text of a paragraph with its styles opened and closed in
  // nested order; blanks at either end dropped. Markdown keeps the blanks
  // at the edges of a styled run outside its markers, where they must be
  // for the markers to count.
  // Appended to `text`.
  void RenderInline(const Paragraph& p, std::string& text) const {
    const std::uint8_t shown = markdown() ? (kBold | kItalic | kStrike) : 0x0F;
    if (p.segments.size() == 1 && (p.segments[0].style & shown) == 0) {
      const std::string& only = p.segments[0].text;
      const std::size_t begin = only.find_first_not_of(' ');
      if (begin == std::string::npos) return;
      text.append(only, begin, only.find_last_not_of(' ') + 1 - begin);
      return;
    }
    const std::size_t start = text.size();
    std::vector<std::uint8_t> open;
    std::string pending;
    auto contains = [&](std::uint8_t bits, std::uint8_t bit) { return (bits & bit) != 0; };
    for (const Segment& s : p.segments) {
      const std::size_t begin = s.text.find_first_not_of(' ');
      if (begin == std::string::npos) {
        pending += s.text;
        continue;
      }
      const std::size_t end = s.text.find_last_not_of(' ') + 1;
      const std::uint8_t target = s.style & shown;
      auto stray = [&] {
        return std::any_of(open.begin(), open.end(),
                           [&](std::uint8_t bit) { return !contains(target, bit); });
      };
      while (stray()) {
        text += CloseTag(open.back());
        open.pop_back();
      }
      if (text.size() > start) text += pending;
      pending.clear();
      text.append(s.text, 0, begin);
      if (text.find_first_not_of(' ', start) == std::string::npos) text.resize(start);
      for (std::uint8_t bit : kStyleOrder) {
        if (!contains(target, bit) || std::find(open.begin(), open.end(), bit) != open.end()) {
          continue;
        }
        open.push_back(bit);
        text += OpenTag(bit);
      }
      text.append(s.text, begin, end - begin);
      pending.assign(s.text, end, std::string::npos);
    }
    while (!open.empty()) {
      text += CloseTag(open.back());
      open.pop_back();
    }
  }

  // --- blocks ------------------------------------------------------------

  // The frame that collects the blocks of the frame at `index`: the body, a
  // note or a cell (a section or box passes its blocks on).
  std::size_t CollectorOf(std::size_t index) const {
    while (index > 0 &&
           (frames[index].kind == FrameKind::kSection || frames[index].kind == FrameKind::kBox)) {
      --index;
    }
    return index;
  }

  static std::string_view ParagraphTag(std::uint8_t align, bool caption) {
    return align == 1   ? "<p class=\"center\">"
           : align == 2 ? "<p class=\"right\">"
           : caption    ? "<p class=\"caption\">"
                        : "<p>";
  }

  void AppendBodyBlock(const Block& b) {
    if (markdown()) {
      out += b.text;
      out += "\n\n";
      return;
    }
    if (b.raw) {
      out += b.text;
      return;
    }
    out += ParagraphTag(b.align, b.caption);
    out += b.text;
    out += "</p>\n";
  }

  void EmitBlock(std::size_t index, Block block) {
    const std::size_t collector = CollectorOf(index);
    if (frames[collector].kind == FrameKind::kBody) {
      AppendBodyBlock(block);
    } else {
      frames[collector].blocks.push_back(std::move(block));
    }
  }

  void FlushParagraph(std::size_t index) {
    plain_text = nullptr;
    Frame& f = frames[index];
    if (!f.paragraph.empty()) {
      const bool caption = f.kind == FrameKind::kBox && f.caption;
      if (frames[CollectorOf(index)].kind == FrameKind::kBody) {
        // Straight into the output, as AppendBodyBlock would put it.
        const std::size_t mark = out.size();
        if (!markdown()) out += ParagraphTag(f.paragraph.align, caption);
        const std::size_t text_at = out.size();
        RenderInline(f.paragraph, out);
        if (out.size() == text_at) {
          out.resize(mark);
        } else {
          out += markdown() ? "\n\n" : "</p>\n";
        }
      } else {
        Block b;
        RenderInline(f.paragraph, b.text);
        b.align = f.paragraph.align;
        b.caption = caption;
        if (!b.text.empty()) EmitBlock(index, std::move(b));
      }
    }
    f.paragraph.Clear();
  }

  void RawBlock(std::size_t index, std::string text) {
    Block b;
    b.text = std::move(text);
    b.raw = true;
    EmitBlock(index, std::move(b));
  }

  // A marker line of Markdown output, escaped as text.
  void MarkerBlock(std::size_t index, std::string_view marker) {
    plain_text = nullptr;
    Paragraph saved = std::move(frames[index].paragraph);
    frames[index].paragraph.Clear();
    const std::uint8_t saved_style = style;
    style = 0;
    // Written even inside a region that is not shown: only called when
    // the section is.
    const int saved_skip = skip_depth;
    const bool saved_hidden = hidden_text;
    skip_depth = 0;
    hidden_text = false;
    const bool saved_number = in_note_number;
    in_note_number = false;
    AddMarkdownText(marker);
    FlushParagraph(index);
    in_note_number = saved_number;
    hidden_text = saved_hidden;
    skip_depth = saved_skip;
    style = saved_style;
    frames[index].paragraph = std::move(saved);
  }

  // The text of blocks inside a table cell: one line, paragraphs apart.
  std::string CellText(const std::vector<Block>& blocks) const {
    std::string text;
    bool after_paragraph = false;
    for (const Block& b : blocks) {
      if (b.raw) {
        if (markdown()) {
          // A block inside a cell keeps its text, on the cell's one line.
          std::string line = b.text;
          std::replace(line.begin(), line.end(), '\n', ' ');
          if (!text.empty()) text += "<br>";
          text += line;
        } else {
          text += b.text;
        }
        after_paragraph = false;
        continue;
      }
      if (after_paragraph || (markdown() && !text.empty())) text += "<br>";
      text += b.text;
      after_paragraph = true;
    }
    return text;
  }

  std::string RenderTable(const Table& t) const {
    int columns = std::clamp(t.declared_columns, 0, kMaxColumns);
    for (const auto& row : t.rows) {
      for (const TableCell& c : row) columns = std::max(columns, c.column + c.column_span);
    }
    columns = std::min(columns, kMaxColumns);
    if (t.rows.empty() || columns == 0) return {};
    std::string text;
    if (markdown()) {
      bool first = true;
      for (const auto& row : t.rows) {
        std::vector<std::string> cells(static_cast<std::size_t>(columns));
        for (const TableCell& c : row) {
          if (c.column < columns) cells[static_cast<std::size_t>(c.column)] = CellText(c.blocks);
        }
        text += "|";
        for (const std::string& cell : cells) text += " " + cell + " |";
        text += "\n";
        if (first) {
          text += "|";
          for (int k = 0; k < columns; ++k) text += " --- |";
          text += "\n";
          first = false;
        }
      }
      text.pop_back();  // the block's own line end is added when it is written
      return text;
    }
    text += "<table>\n";
    for (const auto& row : t.rows) {
      text += "<tr>";
      for (const TableCell& c : row) {
        text += "<td";
        if (c.column_span > 1) text += " colspan=\"" + std::to_string(c.column_span) + "\"";
        if (c.row_span > 1) text += " rowspan=\"" + std::to_string(c.row_span) + "\"";
        text += ">" + CellText(c.blocks) + "</td>";
      }
      text += "</tr>\n";
    }
    text += "</table>\n";
    return text;
  }

  // --- tables ----------------------------------------------------------

  void EndTable(std::size_t index) {
    Frame& f = frames[index];
    if (!f.table) return;
    std::unique_ptr<Table> table = std::move(f.table);
    std::string text = RenderTable(*table);
    if (!text.empty()) RawBlock(index, std::move(text));
  }

  // Ends the cell on top: its blocks go to the table below it.
  void EndCell() {
    plain_text = nullptr;
    const std::size_t index = frames.size() - 1;
    FlushParagraph(index);
    EndTable(index);
    Frame cell = std::move(frames.back());
    frames.pop_back();
    Table* t = frames.back().table.get();
    if (t == nullptr) return;
    if (t->rows.empty()) NewRow(*t);
    while (t->next_column < static_cast<int>(t->covered.size()) &&
           t->covered[static_cast<std::size_t>(t->next_column)]) {
      ++t->next_column;
    }
    TableCell c;
    c.column = std::min(t->next_column, kMaxColumns);
    c.column_span = cell.column_span;
    c.row_span = cell.row_span;
    c.blocks = std::move(cell.blocks);
    const int end = std::min(c.column + c.column_span, kMaxColumns);
    if (static_cast<int>(t->busy.size()) < end) t->busy.resize(static_cast<std::size_t>(end), 0);
    for (int k = c.column; k < end; ++k) t->busy[static_cast<std::size_t>(k)] = c.row_span - 1;
    t->next_column = end;
    t->rows.back().push_back(std::move(c));
  }

  static void NewRow(Table& t) {
    t.rows.emplace_back();
    t.next_column = 0;
    t.covered.assign(t.busy.size(), false);
    for (std::size_t k = 0; k < t.busy.size(); ++k) {
      if (t.busy[k] > 0) {
        t.covered[k] = true;
        --t.busy[k];
      }
    }
  }

  void PushCell(const DocumentEvent& e) {
    plain_text = nullptr;
    Frame cell;
    cell.kind = FrameKind::kCell;
    cell.column_span = std::clamp(e.value, 1, kMaxColumnSpan);
    cell.row_span = std::clamp(e.value2, 1, kMaxRowSpan);
    frames.push_back(std::move(cell));
  }

  void TableEvent(const DocumentEvent& e) {
    if (Hidden()) return;
    const bool in_cell = frames.back().kind == FrameKind::kCell;
    switch (e.kind) {
      case EventKind::kTableStart:
        if (in_cell) {
          EndCell();
          EndTable(frames.size() - 1);
        } else {
          FlushParagraph(frames.size() - 1);
          EndTable(frames.size() - 1);
        }
        frames.back().table = std::make_unique<Table>();
        frames.back().table->declared_columns = e.value;
        return;
      case EventKind::kTableRow:
      case EventKind::kTableCell: {
        if (in_cell) {
          EndCell();
        } else if (!frames.back().table) {
          FlushParagraph(frames.size() - 1);
          frames.back().table = std::make_unique<Table>();
        }
        Table& t = *frames.back().table;
        if (e.kind == EventKind::kTableRow || t.rows.empty()) NewRow(t);
        PushCell(e);
        return;
      }
      case EventKind::kTableEnd:
        if (in_cell) EndCell();
        EndTable(frames.size() - 1);
        return;
      default:
        return;
    }
  }

  // --- frames ------------------------------------------------------------

  // Closes the frame on top, whatever it is.
  void PopFrame() {
    plain_text = nullptr;
    const std::size_t index = frames.size() - 1;
    Frame& f = frames[index];
    if (f.kind == FrameKind::kCell) {
      EndCell();
      return;
    }
    FlushParagraph(index);
    EndTable(index);
    if (f.kind == FrameKind::kBody) return;
    if (f.hidden) --hidden_frames;
    if (f.kind == FrameKind::kNote) {
      notes[f.note] = RenderNote(f.note, f.blocks);
    } else if (!f.hidden) {
      if (markdown() && !f.end_mark.empty()) MarkerBlock(index, f.end_mark);
      if (!markdown() && !f.end_tag.empty()) RawBlock(index, std::string(f.end_tag) + "\n");
    }
    frames.pop_back();
  }

  // Closes frames down to the topmost one of `kind`, that one included;
  // nothing when none is open.
  void PopThrough(FrameKind kind) {
    auto it = std::find_if(frames.rbegin(), frames.rend() - 1,
                           [kind](const Frame& f) { return f.kind == kind; });
    if (it == frames.rend() - 1) return;
    const std::size_t target = static_cast<std::size_t>(frames.rend() - it) - 1;
    while (frames.size() > target) PopFrame();
  }

  void NoteReference() {
    plain_text = nullptr;
    const std::size_t number = notes.size() + 1;
    const std::string n = std::to_string(number);
    if (markdown()) {
      AddRaw("[^" + n + "]");
    } else {
      AddRaw("<sup class=\"note-ref\"><a href=\"#note-" + n + "\" id=\"ref-" + n + "\">" + n +
             "</a></sup>");
    }
    notes.emplace_back();
    Frame note;
    note.kind = FrameKind::kNote;
    note.note = number - 1;
    frames.push_back(std::move(note));
  }

  void PushSection(bool shown, std::string_view start_mark, std::string_view end_mark,
                   std::string start_tag, std::string_view end_tag) {
    plain_text = nullptr;
    Frame f;
    f.kind = FrameKind::kSection;
    f.hidden = !shown;
    if (!shown) ++hidden_frames;
    f.end_mark = end_mark;
    f.end_tag = end_tag;
    frames.push_back(std::move(f));
    if (!shown) return;
    const std::size_t index = frames.size() - 1;
    if (markdown()) {
      MarkerBlock(index, start_mark);
    } else {
      RawBlock(index, start_tag + "\n");
    }
  }

  // A section starts where its code stands; the paragraph around it goes
  // on after it.
  void OpenSection(Section s, bool shown) {
    const SectionMarkers& m = kPageSectionMarkers[static_cast<std::size_t>(s)];
    const bool footer = s == Section::kFooterA || s == Section::kFooterB;
    const bool header = s == Section::kHeaderA || s == Section::kHeaderB;
    const std::string cls = SectionClass(s);
    const std::string_view tag = header ? "header" : footer ? "footer" : "aside";
    PushSection(shown, m.start, m.end, "<" + std::string(tag) + " class=\"" + cls + "\">",
                header   ? "</header>"
                : footer ? "</footer>"
                         : "</aside>");
  }

  void PushBox(bool caption) {
    plain_text = nullptr;
    Frame f;
    f.kind = FrameKind::kBox;
    f.caption = caption;
    f.end_tag = "</div>";
    frames.push_back(std::move(f));
    if (!markdown()) RawBlock(frames.size() - 1, "<div class=\"box\">\n");
  }

  // Feeds the text of 6.0 packet `packet`; each packet once.
  void FeedPacket(std::uint16_t packet, EventSink& sink) {
    if (packet == 0 || packets == nullptr || packet_depth >= kMaxPacketDepth) return;
    if (!shown_packets.insert(packet).second) return;
    ++packet_depth;
    const int saved_skip = skip_depth;
    const bool saved_hidden = hidden_text;
    const std::uint8_t saved_style = style;
    const auto saved_depth = attribute_depth;
    skip_depth = 0;
    hidden_text = false;
    style = 0;
    attribute_depth = {};
    packets->Feed(packet, sink);
    plain_text = nullptr;
    attribute_depth = saved_depth;
    style = saved_style;
    hidden_text = saved_hidden;
    skip_depth = saved_skip;
    --packet_depth;
  }

  void SetAttribute(const DocumentEvent& e, bool on) {
    int slot = -1;
    switch (e.attribute) {
      case TextAttribute::kBold:
        slot = 0;
        break;
      case TextAttribute::kItalic:
        slot = 1;
        break;
      case TextAttribute::kUnderline:
      case TextAttribute::kDoubleUnderline:
        slot = 2;
        break;
      case TextAttribute::kStrikeout:
        slot = 3;
        break;
      default:
        return;
    }
    int& depth = attribute_depth[static_cast<std::size_t>(slot)];
    depth = on ? depth + 1 : std::max(0, depth - 1);
    static constexpr std::array<std::uint8_t, 4> kBits = {kBold, kItalic, kUnderline, kStrike};
    style = 0;
    for (std::size_t k = 0; k < kBits.size(); ++k) {
      if (attribute_depth[k] > 0) style |= kBits[k];
    }
  }

  void HardLineEnd() {
    in_note_number = false;
    FlushParagraph(frames.size() - 1);
  }

  void PageBreak() {
    if (Hidden() || frames.size() != 1 || frames.back().table) return;
    FlushParagraph(0);
    RawBlock(0, markdown() ? "***" : "<hr class=\"page-break\">\n");
  }

  // A merge code by its name, as WordPerfect shows it: the field and
  // record ends of a data file (5.x subcodes 0x31 and 0x34, 6.0 subgroups
  // 0x0A and 0x0D) by theirs, any other as a merge command with its number.
  std::string MergeText(const DocumentEvent& e) const {
    if (e.subcode == (document.wp6 ? kWp6EndField : kWp5EndField)) return "{END FIELD}";
    if (e.subcode == (document.wp6 ? kWp6EndRecord : kWp5EndRecord)) return "{END RECORD}";
    return "{MERGE COMMAND " + std::to_string(e.subcode) + "}";
  }

  void Merge(const DocumentEvent& e) {
    if (Hidden() || in_note_number) return;
    const std::string text = MergeText(e);
    if (markdown()) {
      AddMarkdownText(text);
    } else {
      AddRaw("<span class=\"merge\">" + HtmlEscaped(text) + "</span>");
    }
  }

  void Event(const DocumentEvent& e, EventSink& self) {
    if (e.kind == EventKind::kText && plain_text != nullptr && e.ch < 0x80 && kPlain[e.ch]) {
      plain_text->push_back(static_cast<char>(e.ch));
      after_soft_hyphen = false;
      return;
    }
    plain_text = nullptr;
    AnyEvent(e, self);
    // Only a character keeps the text it went to: anything else may change
    // the style, the frame or what is shown.
    if (e.kind != EventKind::kText) plain_text = nullptr;
  }

  void AnyEvent(const DocumentEvent& e, EventSink& self) {
    // A word broken at a soft hyphen is whole again where its line ends.
    const bool joins = after_soft_hyphen;
    after_soft_hyphen = e.kind == EventKind::kHyphen && (e.flags & flag::kHard) == 0;
    switch (e.kind) {
      case EventKind::kText:
        AddChar(e.ch);
        return;
      case EventKind::kSpace:
        AddSpace((e.flags & flag::kHard) != 0 ? U'\u00A0' : U' ');
        return;
      case EventKind::kHyphen:
        if ((e.flags & flag::kHard) != 0) AddChar(U'-');
        return;
      case EventKind::kAttributeOn:
      case EventKind::kAttributeOff:
        SetAttribute(e, e.kind == EventKind::kAttributeOn);
        return;
      case EventKind::kAlign: {
        Paragraph& p = frames.back().paragraph;
        if (e.align == Align::kCentre && p.empty()) p.align = 1;
        if (e.align == Align::kFlushRight && p.empty()) p.align = 2;
        if (!p.empty()) AddSpace();
        return;
      }
      case EventKind::kSoftLineEnd:
        if ((e.flags & flag::kJoins) == 0 && !joins) AddSpace();
        return;
      case EventKind::kSoftPageEnd:
        if ((e.flags & flag::kSoftReturnFollows) == 0) AddSpace();
        return;
      case EventKind::kHardLineEnd:
        HardLineEnd();
        return;
      case EventKind::kHardPageEnd:
        PageBreak();
        return;
      case EventKind::kTableStart:
      case EventKind::kTableRow:
      case EventKind::kTableCell:
      case EventKind::kTableEnd:
        TableEvent(e);
        return;
      case EventKind::kNoteStart:
        if (Hidden()) return;
        if (document.wp6) {
          in_note_number = true;
          note_packet = e.packet;
        } else {
          NoteReference();
        }
        return;
      case EventKind::kNoteNumberEnd:
        if (Hidden() || !in_note_number) return;
        in_note_number = false;
        NoteReference();
        FeedPacket(note_packet, self);
        PopThrough(FrameKind::kNote);
        return;
      case EventKind::kNoteEnd:
        PopThrough(FrameKind::kNote);
        return;
      case EventKind::kBoxStart:
        if (Hidden()) return;
        if (document.wp6) {
          if (e.packet == 0 && e.packet2 == 0) return;
          PushBox(true);
          FeedPacket(e.packet, self);
          FlushParagraph(frames.size() - 1);
          frames.back().caption = false;
          FeedPacket(e.packet2, self);
          PopThrough(FrameKind::kBox);
        } else {
          PushBox(e.caption_end > e.caption_begin);
        }
        return;
      case EventKind::kBoxCaptionEnd:
        if (frames.back().kind == FrameKind::kBox) {
          FlushParagraph(frames.size() - 1);
          frames.back().caption = false;
        }
        return;
      case EventKind::kBoxEnd:
        PopThrough(FrameKind::kBox);
        return;
      case EventKind::kSectionStart:
        if (document.wp6) {
          if (!document.show_sections || Hidden() || e.packet == 0 ||
              shown_packets.count(e.packet) != 0) {
            return;
          }
          OpenSection(e.section, true);
          FeedPacket(e.packet, self);
          PopThrough(FrameKind::kSection);
        } else {
          OpenSection(e.section, document.show_sections && !Hidden());
        }
        return;
      case EventKind::kSectionEnd:
        PopThrough(FrameKind::kSection);
        return;
      case EventKind::kComment:
        if (!document.show_sections || Hidden() || e.packet == 0 ||
            shown_packets.count(e.packet) != 0) {
          return;
        }
        PushSection(true, kCommentMarkers.start, kCommentMarkers.end, "<aside class=\"comment\">",
                    "</aside>");
        FeedPacket(e.packet, self);
        PopThrough(FrameKind::kSection);
        return;
      case EventKind::kMerge:
        Merge(e);
        return;
      // Hidden text is not shown, as on the printed pages, and the codes
      // inside it count for nothing.
      case EventKind::kHiddenStart:
        hidden_text = true;
        return;
      case EventKind::kHiddenEnd:
        hidden_text = false;
        return;
      case EventKind::kSkipStart:
        if (!hidden_text) ++skip_depth;
        return;
      case EventKind::kSkipEnd:
        if (!hidden_text) skip_depth = std::max(0, skip_depth - 1);
        return;
      default:
        return;
    }
  }

  // Markdown: the summary fields that hold something, as a section of
  // their own before the text.
  void MarkdownSummary() {
    bool any = false;
    for (const auto& [name, value] : document.fields) {
      if (value.empty()) continue;
      if (!any) out += "## Document summary\n\n";
      any = true;
      std::string line = value;
      std::replace_if(
          line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
      out += "- **" + MarkdownEscaped(name) + ":** " + MarkdownEscaped(line) + "\n";
    }
    if (any) out += "\n";
  }

  void Begin() {
    if (markdown()) {
      MarkdownSummary();
      return;
    }
    out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<title>" + HtmlEscaped(document.title) + "</title>\n";
    out += "<meta name=\"generator\" content=\"quorvel\">\n";
    for (const auto& [name, value] : document.fields) {
      if (value.empty()) continue;
      out += "<meta name=\"" + HtmlEscaped(MetaName(name)) + "\" content=\"" + HtmlEscaped(value) +
             "\">\n";
    }
    out += "<style>";
    out += kStyleSheet;
    out += "</style>\n</head>\n<body>\n";
  }

  // The standard name of a meta line for a summary field, when there is
  // one; the field's own name otherwise.
  static std::string MetaName(const std::string& field) {
    if (field == "Author") return "author";
    if (field == "Keywords") return "keywords";
    if (field == "Abstract") return "description";
    return "wp:" + field;
  }

  // A note as it is written after the body: Markdown's definition (its
  // blocks after the first indented), or HTML's list item with its way
  // back.
  std::string RenderNote(std::size_t index, const std::vector<Block>& blocks) const {
    const std::string n = std::to_string(index + 1);
    std::string text;
    if (markdown()) {
      text = "[^" + n + "]:";
      bool first = true;
      for (const Block& b : blocks) {
        if (!first) text += "\n\n";
        text += first ? " " : "    ";
        for (char c : b.text) {
          text.push_back(c);
          if (c == '\n') text += "    ";
        }
        first = false;
      }
      text += "\n\n";
      return text;
    }
    text = "<li id=\"note-" + n + "\">\n";
    for (const Block& b : blocks) {
      if (b.raw) {
        text += b.text;
      } else {
        text += "<p>";
        text += b.text;
        text += "</p>\n";
      }
    }
    text += "<p><a href=\"#ref-" + n + "\" class=\"back\">\u21A9</a></p>\n</li>\n";
    return text;
  }

  // Closes what is open, then writes the notes one at a time and the end
  // of the page: false once all is written.
  bool EndPart() {
    if (!finished) {
      finished = true;
      while (frames.size() > 1) PopFrame();
      PopFrame();
      in_note_number = false;
      if (!markdown() && !notes.empty()) out += "<section class=\"notes\">\n<ol>\n";
      return true;
    }
    if (notes_written < notes.size()) {
      out += notes[notes_written];
      std::string().swap(notes[notes_written]);
      ++notes_written;
      return true;
    }
    if (notes_written == notes.size() + 1 || markdown()) return false;
    if (!notes.empty()) out += "</ol>\n</section>\n";
    out += "</body>\n</html>\n";
    ++notes_written;
    return false;
  }
};

DocumentWriter::DocumentWriter(WriterFormat format, const WriterDocument& document,
                               PacketEvents* packets, std::string& out)
    : state_(std::make_unique<State>(format, document, packets, out)) {
  state_->Begin();
}

DocumentWriter::~DocumentWriter() = default;

void EventSink::PlainText(std::string_view text) {
  DocumentEvent e;
  for (const char c : text) {
    e.kind = c == ' ' ? EventKind::kSpace : EventKind::kText;
    e.ch = static_cast<unsigned char>(c);
    Event(e);
  }
}

void DocumentWriter::PlainText(std::string_view text) {
  if (state_->finished) return;
  state_->PlainText(text);
}

void DocumentWriter::Event(const DocumentEvent& event) {
  if (state_->finished) return;
  state_->Event(event, *this);
}

void DocumentWriter::Finish() {
  while (state_->EndPart()) {
  }
}

bool DocumentWriter::FinishPart() {
  return state_->EndPart();
}

std::string WriteDocument(WriterFormat format, const WriterDocument& document,
                          PacketEvents* packets, const std::vector<DocumentEvent>& events) {
  std::string out;
  DocumentWriter writer(format, document, packets, out);
  for (const DocumentEvent& e : events) writer.Event(e);
  writer.Finish();
  return out;
}

}  // namespace wp
