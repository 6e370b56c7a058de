/*
 * Takes apart two kinds of document summary packet held in memory. For 6.0 packets,
 * WalkSummaryFields steps from record to record and hands back offsets rather than text, so
 * ReadSummaryDate and other readers need the same packet again; SummaryCharUnits measures the
 * characters and codes so that a zero inside a code is not taken for an end. For 5.x packets,
 * ReadWp5Summary takes zero-ended strings in a fixed order through one shared position, after the
 * creation date has decided which layout applies.
 */
#include "formats/summary.h"

#include <array>
#include <cstdio>

#include "formats/text_stream.h"

namespace wp {
namespace {

// Ordered by identifier, which counts from 1: entry 0 is field 1 and entry 16 is field 17.
// Inserting or re-sorting a name would shift the identifiers of those after it.
constexpr std::array<std::string_view, kSummaryFieldCount> kFieldNames = {
    "Abstract",      "Account",          "Address",          "Attachements",  "Author",
    "Authorization", "Bill To",          "Blind Copy",       "Carbon Copy",   "Category",
    "Checked By",    "Client",           "Comments",         "Creation Date", "Date Completed",
    "Department",    "Descriptive Name", "Descriptive Type", "Destination",   "Disposition",
    "Division",      "Document #",       "Editor",           "Forward To",    "Group",
    "Keywords",      "Language",         "Mail Stop",        "Matter",        "Office",
    "Owner",         "Project",          "Publisher",        "Purpose",       "Received From",
    "Recorded By",   "Recorded Date",    "Reference",        "Revision Date", "Revision Notes",
    "Revision #",    "Section",          "Security",         "Source",        "Status",
    "Subject",       "Telephone #",      "Typist",           "Version Date",  "Version Notes",
    "Version #",
};

// Three little-endian 16-bit values: length, identifier and flags, at offsets 0, 2 and 4.
constexpr std::size_t kFieldHeadSize = 6;

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One zero-ended string of a 5.x summary from `pos`; `pos` moves past the
// zero byte (or to the end of the packet when there is none). Characters
// are kept whole while they fit in `keep` bytes.
Bytes TakeWp5String(ByteSpan packet, std::size_t& pos, std::size_t keep) {
  Bytes out;
  bool full = false;
  while (pos < packet.size() && packet[pos] != 0) {
    const std::size_t length = Wp5StringCharLength(packet, pos);
    // Once one character does not fit, later ones are dropped too, even shorter ones that would
    // fit: with 253 bytes held and `keep` 254, a 4-byte character closes the string. `pos` still
    // runs on to the zero byte.
    full = full || out.size() + length > keep;
    if (!full) out.insert(out.end(), packet.begin() + pos, packet.begin() + pos + length);
    pos += length;
  }
  if (pos < packet.size()) ++pos;  // the zero byte
  return out;
}

// The first character boundary of a 5.x string at or after byte `at`.
std::size_t Wp5CharBoundary(std::string_view text, std::size_t at) {
  const ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::size_t pos = 0;
  while (pos < at && pos < bytes.size()) pos += Wp5StringCharLength(bytes, pos);
  return pos;
}

std::string AsString(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string_view SummaryFieldNames(int identifier) {
  if (identifier < 1 || identifier > kSummaryFieldCount) return {};
  return kFieldNames[static_cast<std::size_t>(identifier - 1)];
}

std::size_t Wp5StringCharLength(ByteSpan text, std::size_t at) {
  const std::size_t length = Wp5FixedLengths[0];
  // Both the first and the last byte must be the code; a lone one, or one cut by the end of the
  // text, counts as a single byte.
  if (at + length <= text.size() && text[at] == kWp5FirstFixedCode &&
      text[at + length - 1] == kWp5FirstFixedCode) {
    return length;
  }
  return 1;
}

std::optional<std::size_t> SummaryCharUnits(ByteSpan text, std::size_t at, std::size_t end) {
  if (end > text.size()) end = text.size();
  if (at + 2 > end) return std::nullopt;
  const std::uint8_t low = text[at];
  const std::uint8_t high = text[at + 1];
  // A non-zero high byte makes the unit a plain character, whatever its low byte is.
  if (high != 0 || low < kWp6FirstVariableCode) return 1;
  std::size_t units = 0;
  if (low < kWp6FirstFixedCode) {
    // The size of a variable-length code sits in the low bytes of its third
    // and fourth units.
    if (at + 8 > end) return std::nullopt;
    // The size counts units, not bytes: low bytes 05 and 01 give 0x0105, 261 units or 522 bytes.
    units = static_cast<std::size_t>(text[at + 4]) | (static_cast<std::size_t>(text[at + 6]) << 8);
    // A smaller size would not even cover the four units just read.
    if (units < 4) return std::nullopt;
  } else if (low == 0xFF) {
    return 1;
  } else {
    units = Wp6FixedLengths[low - kWp6FirstFixedCode];
  }
  // Compared in units, with an odd last byte left out: 7 bytes hold 3 units.
  if (units > (end - at) / 2) return std::nullopt;
  return units;
}

std::vector<SummaryField> ReadSummaryFields(ByteSpan packet, UnknownSummaryFields unknown) {
  return WalkSummaryFields(packet, unknown).fields;
}

SummaryWalk WalkSummaryFields(ByteSpan packet, UnknownSummaryFields unknown) {
  SummaryWalk walk;
  std::vector<SummaryField>& fields = walk.fields;
  std::size_t pos = 0;
  while (pos < packet.size()) {
    SummaryField field;
    // With fewer than 6 bytes left the length stays 0, so the test below catches a cut head as
    // well as a short record.
    if (packet.size() - pos >= kFieldHeadSize) field.length = GetLe16(packet, pos);
    if (field.length < kFieldHeadSize) {
      walk.stopped_early = true;  // a head cut short, or a record shorter than its head
      break;
    }
    field.identifier = GetLe16(packet, pos + 2);
    field.flags = GetLe16(packet, pos + 4);
    field.start = pos;
    field.end = std::min(packet.size(), pos + field.length);
    // Step over the stored name, up to and including its zero unit.
    std::size_t at = pos + kFieldHeadSize;
    // Stands when no zero unit ends the name, which leaves the content empty.
    field.content = field.end;
    while (at + 2 <= field.end) {
      if (packet[at] == 0 && packet[at + 1] == 0) {
        field.content = at + 2;
        break;
      }
      // Steps by whole codes, so a zero unit inside one does not end the name.
      const auto units = SummaryCharUnits(packet, at, field.end);
      if (!units) break;
      at += 2 * *units;
    }
    const bool known = field.identifier >= 1 && field.identifier <= kSummaryFieldCount;
    if (!known) ++walk.unknown_identifiers;
    if (known || unknown == UnknownSummaryFields::kKeep) fields.push_back(field);
    // Moves by the claimed length, not the cut `end`; an overlong last record thus ends the loop
    // without setting stopped_early.
    pos += field.length;
  }
  return walk;
}

// Neither the date flag nor the ranges are checked here. Content bytes C9 07 05 07 give 1993, 5,
// 7.
std::optional<SummaryDate> ReadSummaryDate(ByteSpan packet, const SummaryField& field) {
  const std::size_t end = std::min(field.end, packet.size());
  if (field.content + 4 > end) return std::nullopt;
  SummaryDate date;
  date.year = GetLe16(packet, field.content);
  date.month = packet[field.content + 2];
  date.day = packet[field.content + 3];
  return date;
}

std::string FormatSummaryDate(unsigned year, unsigned month, unsigned day) {
  char text[32];
  std::snprintf(text, sizeof text, "%u/%02u/%02u", year, month, day);
  return text;
}

Wp5SummaryLayout DecideWp5SummaryLayout(std::string_view creation_date) {
  while (!creation_date.empty() && creation_date.back() == ' ') creation_date.remove_suffix(1);
  if (creation_date.empty()) return Wp5SummaryLayout::k51;
  if (IsAsciiLetter(creation_date.front())) return Wp5SummaryLayout::k50;
  // Keeps the unsigned subtraction below from wrapping. "7 May 1993" has a letter at index 2 and
  // gives k50; in "10:30 pm" only the first four characters are tested, giving k51.
  if (creation_date.size() >= 5) {
    for (std::size_t i = 0; i < creation_date.size() - 4; ++i) {
      if (IsAsciiLetter(creation_date[i])) return Wp5SummaryLayout::k50;
    }
  }
  return Wp5SummaryLayout::k51;
}

Wp5Summary ReadWp5Summary(ByteSpan packet, std::size_t keep) {
  Wp5Summary s;
  std::size_t pos = 0;
  // Each call moves the shared `pos`, so the order of the reads below is the packet's own order
  // and decides which member gets which string.
  auto next = [&] { return AsString(TakeWp5String(packet, pos, keep)); };
  s.creation_date = next();
  s.layout = DecideWp5SummaryLayout(s.creation_date);
  const std::string second = next();
  if (s.layout == Wp5SummaryLayout::k51) {
    // An extended character starting at byte 66 moves the split to 70. The string is already cut
    // to `keep`, so with 254 the type gets at most 186 bytes.
    const std::size_t split = Wp5CharBoundary(second, kWp5DescriptiveNameLength);
    s.descriptive_name = second.substr(0, split);
    if (second.size() > split) s.descriptive_type = second.substr(split);
  } else {
    s.descriptive_name = second;
  }
  s.subject = next();
  s.author = next();
  s.typist = next();
  // The abstract (5.0: the comment) is text-stream bytes; it is kept whole.
  s.abstract = TakeWp5String(packet, pos, packet.size());
  if (s.layout == Wp5SummaryLayout::k51) {
    s.account = next();
    s.keywords = next();
  }
  return s;
}

}  // namespace wp
