// Document summaries: the field records of a 6.0 summary packet with their
// summary characters and dates, the names of the 51 summary fields, and the
// fixed run of strings of a 5.x summary packet in its 5.0 and 5.1 layouts.
// Shared by the viewer's summary page and the summary merger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytes.h"

namespace wp {

inline constexpr int kSummaryFieldCount = 51;
inline constexpr int kSummaryAbstract = 1;
inline constexpr std::uint16_t kSummaryDateFlag = 4;

// Name of summary field `identifier` (1 to 51); the empty string otherwise.
std::string_view SummaryFieldNames(int identifier);

// One field record of a 6.0 summary packet. Offsets count from the start of
// the packet; `end` is the record's end, cut at the end of the packet when
// the record claims more bytes than the packet holds.
struct SummaryField {
  std::uint16_t length = 0;
  std::uint16_t identifier = 0;
  std::uint16_t flags = 0;
  std::size_t start = 0;
  std::size_t content = 0;  // first unit after the stored name's zero unit
  std::size_t end = 0;
  bool IsDate() const { return (flags & kSummaryDateFlag) != 0; }
};

// What the walk does with a record whose identifier is outside 1 to 51:
// the summary merger steps over it, the viewer shows it without a name.
enum class UnknownSummaryFields { kSkip, kKeep };

// Walks the records of a 6.0 summary packet from offset 0. A record shorter
// than its own 6-byte head (a length below 6 would never move on) or a head
// cut by the end of the packet ends the walk; records whose identifier is
// outside 1 to 51 are stepped over and not returned unless `unknown` keeps
// them.
std::vector<SummaryField> ReadSummaryFields(
    ByteSpan packet, UnknownSummaryFields unknown = UnknownSummaryFields::kSkip);

// The records of a 6.0 summary packet and what the walk met on the way, for
// readers that report damage.
struct SummaryWalk {
  std::vector<SummaryField> fields;
  // The walk ended before the end of the packet: a record head cut short or
  // a record shorter than its own head.
  bool stopped_early = false;
  // Records whose identifier is outside 1 to 51.
  std::size_t unknown_identifiers = 0;
};
SummaryWalk WalkSummaryFields(ByteSpan packet,
                              UnknownSummaryFields unknown = UnknownSummaryFields::kSkip);

// Number of 16-bit units taken by the summary character that starts at byte
// `at` of `text`, looking no further than `end`: 1 for characters, the size
// held in the low bytes of units 3 and 4 for a variable-length code, the
// code length for a fixed-length code. Nothing when the character does not
// fit before `end` or a variable-length code's size is below 4.
std::optional<std::size_t> SummaryCharUnits(ByteSpan text, std::size_t at, std::size_t end);

struct SummaryDate {
  std::uint16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
};
// The date held in a date record's content; nothing when the record is too
// short to hold one.
std::optional<SummaryDate> ReadSummaryDate(ByteSpan packet, const SummaryField& field);
// year "/" month "/" day, month and day in two digits: 1993/05/07.
std::string FormatSummaryDate(unsigned year, unsigned month, unsigned day);

// 5.x summary packet.
enum class Wp5SummaryLayout { k50, k51 };

// The strings of the 5.x layouts, by the identifier of the 6.0 field that
// holds the same facts (the abstract is kSummaryAbstract).
namespace wp5_summary_fields {
inline constexpr int kAccount = 2;
inline constexpr int kAuthor = 5;
inline constexpr int kCreationDate = 14;
inline constexpr int kDescriptiveName = 17;
inline constexpr int kDescriptiveType = 18;
inline constexpr int kKeywords = 26;
inline constexpr int kSubject = 46;
inline constexpr int kTypist = 48;
}  // namespace wp5_summary_fields

// Longest 5.x summary string kept; the rest of a longer string is dropped
// and the next string still begins after its zero byte.
inline constexpr std::size_t kWp5SummaryStringMax = 254;
// In the 5.1 layout the descriptive name fills characters 1 to 68 of its
// string and the descriptive type follows.
inline constexpr std::size_t kWp5DescriptiveNameLength = 68;

struct Wp5Summary {
  Wp5SummaryLayout layout = Wp5SummaryLayout::k51;
  std::string creation_date;
  std::string descriptive_name;  // 5.0: the descriptive file name
  std::string descriptive_type;  // 5.1 only
  std::string subject;           // 5.0: subject/account
  std::string author;
  std::string typist;
  Bytes abstract;        // 5.x text-stream bytes; the comment in the 5.0 layout
  std::string account;   // 5.1 only
  std::string keywords;  // 5.1 only
};

// Bytes taken by the character that begins at `at` of a 5.x summary
// string: 4 for a whole extended character C0 n s C0 (whose number or set
// may be a zero byte that does not end the string), 1 for any other byte.
std::size_t Wp5StringCharLength(ByteSpan text, std::size_t at);

// 5.0 layout when the creation-date text, without its trailing blanks,
// begins with a letter or, being at least 5 characters long, holds a letter
// before its last four characters.
Wp5SummaryLayout DecideWp5SummaryLayout(std::string_view creation_date);

// Reads the strings of a 5.x summary packet. A string that would begin at or
// after the end of the packet is empty; a last string without its zero byte
// runs to the end of the packet. An extended character is never cut: a
// zero byte inside one does not end its string, and the cut of a long
// string and the split of the 5.1 descriptive name at byte 68 fall before
// or after it, not inside.
// Strings are kept to `keep` bytes (the abstract always whole).
Wp5Summary ReadWp5Summary(ByteSpan packet, std::size_t keep = kWp5SummaryStringMax);

}  // namespace wp
