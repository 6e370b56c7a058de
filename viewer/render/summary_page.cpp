#include "viewer/render/summary_page.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "formats/charset.h"
#include "formats/page_number.h"
#include "formats/text_stream.h"
#include "formats/wp5_prefix.h"
#include "formats/wp_unicode.h"

namespace wp {
namespace {

constexpr std::string_view kSummaryTitle = "SUMMARY for ";
constexpr std::size_t kWp5LabelWidth = 17;

// One line of characters. Bytes appended are code page 437 (field names,
// labels, the texts of 5.x summaries); WordPerfect characters come as
// Unicode. Characters beyond its capacity (wider than any page) are dropped.
class SummaryLine {
 public:
  void AppendChar(char32_t c) {
    if (length_ < chars_.size()) chars_[length_++] = c;
  }
  void Append(char c) { AppendChar(Cp437ToUnicode(static_cast<std::uint8_t>(c))); }
  void Append(std::string_view text) {
    for (char c : text) Append(c);
  }
  std::size_t length() const { return length_; }
  bool empty() const { return length_ == 0; }
  void Clear() {
    length_ = 0;
    lead_ = 0;
  }
  std::u32string_view View() const { return std::u32string_view(chars_.data(), length_); }
  // The characters so far are a field's name or label: the line is never
  // broken inside them.
  void MarkLead() { lead_ = length_; }
  std::size_t lead() const { return lead_; }
  // Drops the first `n` characters and the blanks after them; what is left
  // begins a line of its own.
  void DropFront(std::size_t n) {
    n = std::min(n, length_);
    while (n < length_ && chars_[n] == U' ') ++n;
    std::copy(chars_.begin() + static_cast<std::ptrdiff_t>(n),
              chars_.begin() + static_cast<std::ptrdiff_t>(length_), chars_.begin());
    length_ -= n;
    lead_ = 0;
  }

 private:
  std::array<char32_t, kWp5LabelWidth + kWp5SummaryStringMax + 1> chars_{};
  std::size_t length_ = 0;
  std::size_t lead_ = 0;
};

// Writes lines into the text rows of the page, one row each, and nothing
// once they are used up.
class RowWriter {
 public:
  RowWriter(ScreenPage& page, int text_rows)
      : page_(page), text_rows_(std::min(text_rows, page.rows())) {}
  bool Full() const { return row_ > text_rows_; }
  void Write(SummaryLine& line) {
    if (!Full()) WriteRow(page_, line.View(), row_);
    line.Clear();
  }
  // Writes the first `n` characters of `line`, blanks at their end dropped,
  // and keeps the rest of it for the next row.
  void WriteFront(SummaryLine& line, std::size_t n) {
    std::u32string_view front = line.View().substr(0, n);
    while (!front.empty() && front.back() == U' ') front.remove_suffix(1);
    if (!Full()) WriteRow(page_, front, row_);
    line.DropFront(n);
  }

 private:
  ScreenPage& page_;
  int text_rows_;
  int row_ = 1;
};

// Reads up to `storage.size()` bytes from `offset`; fewer when the input
// ends first. Nothing when the reader fails.
std::optional<std::size_t> ReadPacket(ByteReader& reader, std::uint64_t offset,
                                      std::span<std::uint8_t> storage) {
  if (!reader.Seek(offset)) return std::nullopt;
  std::size_t got = 0;
  while (got < storage.size()) {
    const std::ptrdiff_t n = reader.Read(storage.subspan(got));
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::span<std::uint8_t> Limit(std::span<std::uint8_t> storage, std::uint64_t size) {
  const std::uint64_t n = std::min<std::uint64_t>({size, storage.size(), kSummaryReadLimit});
  return storage.first(static_cast<std::size_t>(n));
}

// Appends `c` to field text that wraps at `width` characters the way the
// document's text does: at the last blank of a full line, the word that
// does not fit beginning the next line. A word longer than a line, and a
// full line that holds nothing but the field's name, are written whole.
void AppendWrapped(SummaryLine& line, char32_t c, std::size_t width, RowWriter& rows) {
  if (line.length() >= width && line.length() > line.lead()) {
    if (c == U' ') {
      rows.WriteFront(line, line.length());
      return;
    }
    const std::u32string_view text = line.View();
    const std::size_t blank = text.rfind(U' ');
    if (blank != std::u32string_view::npos && blank >= line.lead() && blank > 0) {
      rows.WriteFront(line, blank);
    } else {
      rows.Write(line);
    }
  }
  line.AppendChar(c);
}

void AppendDate(SummaryLine& line, const SummaryDate& date) {
  line.Append(FormatSummaryDate(date.year, date.month, date.day));
}

// The screen character of one 6.0 summary character, or nothing.
std::optional<char32_t> Wp6SummaryChar(std::uint8_t low, std::uint8_t high) {
  if (high == 0) {
    if (low >= 0x20 && low <= 0x7E) return static_cast<char32_t>(low);
    if (low >= 0x01 && low <= 0x1F) return Wp6DefaultCellChar(low);
    if (low == 0x80 || low == 0x81) return U' ';
    if (low >= 0x83 && low <= 0x85) return U'-';
    return std::nullopt;  // codes and bytes without meaning
  }
  if (high <= 14) return WpCellChar(WpCharTable::kWp6, high, low);
  return std::nullopt;
}

// The text of a 6.0 field: appended to `line`, which holds the field's
// name; a line that reaches the line width is written and the next one
// begins empty.
void PutWp6FieldText(ByteSpan packet, const SummaryField& field, std::size_t line_width,
                     SummaryLine& line, RowWriter& rows) {
  std::size_t at = field.content;
  while (at + 2 <= field.end && !rows.Full()) {
    const std::uint8_t low = packet[at];
    const std::uint8_t high = packet[at + 1];
    if (low == 0 && high == 0) break;
    const auto units = SummaryCharUnits(packet, at, field.end);
    if (!units) break;  // a code cut by the end of the record
    at += 2 * *units;
    if (high == 0xF9 && low == 0x0A) {
      rows.Write(line);
      continue;
    }
    const auto c = Wp6SummaryChar(low, high);
    if (!c) continue;
    AppendWrapped(line, *c, line_width, rows);
  }
  if (!line.empty()) rows.Write(line);
}

void RenderWp6Summary(ByteSpan packet, const SummarySource& source, const SummaryPageLayout& layout,
                      RowWriter& rows) {
  const std::size_t line_width = static_cast<std::size_t>(std::max(layout.line_width, 1));
  SummaryLine line;
  for (const SummaryField& field : ReadSummaryFields(packet, UnknownSummaryFields::kKeep)) {
    if (rows.Full()) break;
    const std::string name = UpperAscii(SummaryFieldNames(field.identifier));
    line.Clear();
    line.Append(name);
    for (std::size_t i = name.size(); i < kSummaryNameWidth; ++i) line.Append(' ');
    line.Append(": ");
    line.MarkLead();
    if (field.identifier == kSummaryRevisionDate) {
      AppendDate(line, source.file_date);
      rows.Write(line);
    } else if (field.IsDate()) {
      if (const auto date = ReadSummaryDate(packet, field)) AppendDate(line, *date);
      rows.Write(line);
    } else {
      PutWp6FieldText(packet, field, line_width, line, rows);
    }
  }
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A label and its 5.x string, wrapped at `width` characters: extended
// characters as the document's text shows them, other bytes in code page
// 437.
void WriteLabelled(std::string_view label, std::string_view text, std::size_t width,
                   RowWriter& rows) {
  SummaryLine line;
  line.Append(label);
  line.MarkLead();
  const ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = Wp5StringCharLength(bytes, at);
    const char32_t c = length == 1 ? Cp437ToUnicode(bytes[at])
                                   : WpCellChar(WpCharTable::kWp5, bytes[at + 2], bytes[at + 1]);
    AppendWrapped(line, c, width, rows);
    at += length;
  }
  rows.Write(line);
}

// The 5.x abstract (or comment): text-stream bytes in lines of up to
// `width` characters, wrapped at words.
void PutWp5Abstract(ByteSpan text, std::size_t width, RowWriter& rows) {
  SummaryLine line;
  auto add = [&](char32_t c) { AppendWrapped(line, c, width, rows); };
  std::size_t at = 0;
  while (at < text.size() && !rows.Full()) {
    const std::uint8_t b = text[at];
    if (b == 0) break;
    if (b == 0x0A || b == 0x0D) {
      rows.Write(line);
      ++at;
    } else if (b == 0xAC) {
      ++at;
    } else if (b == 0xA9 || b == 0xAA || b == 0xAD) {
      add('-');
      ++at;
    } else if (b == kWp5FirstFixedCode) {
      // C0 character C0 set C0
      if (at + 3 > text.size()) break;
      add(WpCellChar(WpCharTable::kWp5, text[at + 2], text[at + 1]));
      at += Wp5FixedLengths[0];
    } else if (b > kWp5FirstFixedCode && b < kWp5FirstDelimitedCode) {
      at += Wp5FixedLengths[b - kWp5FirstFixedCode];
    } else if (b >= kWp5FirstVariableCode) {
      if (at + 4 > text.size()) break;
      at += 4 + static_cast<std::size_t>(GetLe16(text, at + 2));
    } else {
      add(Cp437ToUnicode(b));
      ++at;
    }
  }
  if (!line.empty()) rows.Write(line);
}

void RenderWp5Summary(ByteSpan packet, const SummaryPageLayout& layout, int page_width,
                      RowWriter& rows) {
  const Wp5Summary s = ReadWp5Summary(packet);
  const bool v51 = s.layout == Wp5SummaryLayout::k51;
  // A wrapped line of the abstract holds up to the line width plus one
  // character, but never more than the page shows; a labelled string wraps
  // at the page's width.
  const auto width =
      static_cast<std::size_t>(std::max(1, std::min(layout.line_width, page_width - 1)) + 1);
  const auto labelled_width = static_cast<std::size_t>(std::max(page_width, 1));
  WriteLabelled("Creation date :  ", TrimTrailingBlanks(s.creation_date), labelled_width, rows);
  if (v51) {
    WriteLabelled("Document Name :  ", TrimTrailingBlanks(s.descriptive_name), labelled_width,
                  rows);
    WriteLabelled("Document Type :  ", TrimTrailingBlanks(s.descriptive_type), labelled_width,
                  rows);
    WriteLabelled("Subject       :  ", s.subject, labelled_width, rows);
  } else {
    WriteLabelled("Desc. Filename:  ", s.descriptive_name, labelled_width, rows);
    WriteLabelled("Subj/Account  :  ", s.subject, labelled_width, rows);
  }
  WriteLabelled("Author        :  ", s.author, labelled_width, rows);
  WriteLabelled("Typist        :  ", s.typist, labelled_width, rows);
  SummaryLine heading;
  heading.Append(v51 ? "Abstract--" : "Comment --");
  rows.Write(heading);
  PutWp5Abstract(s.abstract, width, rows);
  if (v51) {
    WriteLabelled("Account       :  ", s.account, labelled_width, rows);
    WriteLabelled("Keywords      :  ", s.keywords, labelled_width, rows);
  }
}

void StartPage(ScreenPage& page, std::string_view document_name, std::uint8_t attribute) {
  ClearPage(page, attribute);
  std::string title(kSummaryTitle);
  title.append(document_name.substr(0, std::min(document_name.size(), kPageTitleLength * 4)));
  page.SetTitle(title);
  page.SetLabel("");
}

}  // namespace

SummaryPageResult RenderSummary(const SummarySource& source, std::string_view document_name,
                                const SummaryPageLayout& layout, std::span<std::uint8_t> storage,
                                ScreenPage& page) {
  if (source.reader == nullptr) return SummaryPageResult::kNoSummary;
  const bool wp6 = IsWp6Document(source.header);
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  if (wp6) {
    if (source.index == nullptr) return SummaryPageResult::kNoSummary;
    const auto number = FindPacket(*source.index, kPacketSummary);
    if (!number) return SummaryPageResult::kNoSummary;
    const IndexEntry* entry = PacketEntry(*source.index, *number);
    if (entry == nullptr) return SummaryPageResult::kNoSummary;
    offset = entry->offset;
    size = entry->size > 0 ? static_cast<std::uint64_t>(entry->size) : 0;
  } else {
    const Wp5SummaryLookup lookup =
        FindWp5Summary(*source.reader, source.header, source.stream_size, source.document_start);
    switch (lookup.status) {
      case Wp5SummaryStatus::kFound:
      case Wp5SummaryStatus::kPacketPastEnd:  // shown as far as it goes
        break;
      case Wp5SummaryStatus::kReadError:
        return SummaryPageResult::kReadFailed;
      default:
        return SummaryPageResult::kNoSummary;
    }
    offset = lookup.offset;
    size = lookup.length;
  }

  const auto got = ReadPacket(*source.reader, source.document_start + offset, Limit(storage, size));
  if (!got) return SummaryPageResult::kReadFailed;
  const ByteSpan packet(storage.data(), *got);

  StartPage(page, document_name, layout.text_attribute);
  RowWriter rows(page, layout.text_rows);
  if (wp6) {
    RenderWp6Summary(packet, source, layout, rows);
  } else {
    RenderWp5Summary(packet, layout, page.width(), rows);
  }
  return SummaryPageResult::kMade;
}

SummaryDate DateOfPackedTime(std::uint32_t packed_time) {
  const unsigned date = packed_time >> 16;
  SummaryDate result;
  result.year = static_cast<std::uint16_t>(1980 + (date >> 9));
  result.month = static_cast<std::uint8_t>((date >> 5) & 0x0F);
  result.day = static_cast<std::uint8_t>(date & 0x1F);
  return result;
}

}  // namespace wp
