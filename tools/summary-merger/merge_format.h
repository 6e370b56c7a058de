// The bytes of a WordPerfect 6.0 secondary merge file as GARNELOT writes
// it: the start of a new file, the codes that end fields, records and pages,
// code page 437 text turned into 6.0 text, summary text turned into merge
// text, the top-of-file text that can stand in for an abstract, and one
// whole record. Pure: bytes in, bytes out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytes.h"
#include "formats/summary.h"

namespace wp::garnelot {

// Header (document area at 30, no index-area offset) and an index header
// of one record: no packets.
inline constexpr std::array<std::uint8_t, 30> kNewFileStart = {
    0xFF, 0x57, 0x50, 0x43, 0x1E, 0x00, 0x00, 0x00, 0x01, 0x0A, 0x02, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
inline constexpr std::array<std::uint8_t, 10> kFieldEnd = {0xDE, 0x0A, 0x0A, 0x00, 0x00,
                                                           0x00, 0x00, 0x0A, 0x00, 0xDE};
inline constexpr std::array<std::uint8_t, 13> kHardReturnCode = {
    0xD0, 0x04, 0x0D, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x02, 0x0D, 0x00, 0xD0};
inline constexpr std::array<std::uint8_t, 10> kRecordEnd = {0xDE, 0x0D, 0x0A, 0x00, 0x00,
                                                            0x00, 0x00, 0x0A, 0x00, 0xDE};
inline constexpr std::array<std::uint8_t, 21> kHardPageEnd = {
    0xD0, 0x09, 0x15, 0x00, 0x00, 0x0B, 0x00, 0x09, 0x00, 0x01, 0x28,
    0x06, 0x5A, 0x01, 0x02, 0x00, 0x01, 0x14, 0x15, 0x00, 0xD0};

// The buffer is written out at the end of a record once it holds more than
// this many bytes.
inline constexpr std::size_t kFlushThreshold = 10000;
// Bytes of the document area looked at for the top-of-file text, and the
// output count at which it stops.
inline constexpr std::size_t kTopOfFileBlock = 5000;
inline constexpr std::size_t kTopOfFileLimit = 400;
inline constexpr int kLastTrackedAttribute = 17;

// Appends code page 437 text as 6.0 text: a blank as the space code 80,
// 21-7F as they are, every other character as a 6.0 extended character.
void MergeTextEncode(std::string_view text, Bytes& out);
// kFieldEnd and kHardReturnCode.
void EndField(Bytes& out);
// kRecordEnd and kHardPageEnd.
void EndRecord(Bytes& out);

// Appends the content of a text record of a summary packet as 6.0 text.
// The text ends at its zero unit, at the end of the record, or at a code
// that does not fit in the record.
void SummaryToMergeText(ByteSpan packet, const SummaryField& field, Bytes& out);

// Appends the merge text of the first bytes of a document area (`block`
// holds at most kTopOfFileBlock bytes): characters and extended characters
// outside hidden text, hard line ends for line and page ends, attribute
// codes, and at the end an attribute-off code for every attribute left on.
void TopOfFileText(ByteSpan block, Bytes& out);

// Last-write date of a packed DOS date and time as year/mm/dd.
std::string PackedDateText(std::uint32_t packed_time);
// Size right-aligned in 7 characters; a longer number is written whole.
std::string SizeText(std::uint64_t size);

// Indexed by summary field identifier; entry 0 is unused.
using WantedFields = std::array<bool, kSummaryFieldCount + 1>;

// A loaded 6.0 summary: the packet and, per identifier, the last record of
// that identifier.
struct LoadedSummary {
  Bytes packet;
  std::array<std::optional<SummaryField>, kSummaryFieldCount + 1> fields{};
  bool stopped_early = false;  // the record walk ended before the packet's end
  std::size_t unknown_identifiers = 0;
};
LoadedSummary MakeLoadedSummary(Bytes packet);

struct AbstractChoice {
  bool top_if_blank = false;      // -B
  bool top_for_missing = false;   // -C
  bool replace_abstract = false;  // -R
};

// The facts of one file that every record carries.
struct RecordFacts {
  std::string volume_label;
  std::string directory;  // ending with "/"
  std::string entry_name;
  std::uint64_t size = 0;
  std::uint32_t packed_time = 0;
  bool password_protected = false;
};

// What fills the abstract field of a record.
enum class AbstractText { kEmpty, kPassworded, kTopOfFile, kStored };
AbstractText ChooseAbstract(const RecordFacts& facts, const LoadedSummary* summary,
                            const AbstractChoice& choice);

// Whether the record of a file takes its top-of-file text: as the abstract
// that -C gives a file without a summary, that -R puts in place of a stored
// one, or that -B puts in place of a blank or missing one.
bool NeedsTopOfFile(const RecordFacts& facts, const LoadedSummary* summary,
                    const WantedFields& wanted, const AbstractChoice& choice);

// Appends one whole record: the six fixed fields, the abstract when field 1
// is wanted, the wanted fields 2 to 51 in identifier order, the record end.
// `top_of_file` holds the first block of the document area (at most
// kTopOfFileBlock bytes) when NeedsTopOfFile; it is not looked at otherwise.
void AppendRecord(const RecordFacts& facts, const LoadedSummary* summary,
                  const WantedFields& wanted, const AbstractChoice& choice, ByteSpan top_of_file,
                  Bytes& out);

}  // namespace wp::garnelot
