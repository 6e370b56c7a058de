/*
 * Builds the inventory of one file, starting in TakeInventory, which splits the file's size at the
 * document area and then follows the generation named by the header. The 6.0 path reads the packet
 * index, surveys its entries for sizes and damage, and then looks into the summary packet; the 5.x
 * path only looks up and reads a document's summary. Both paths load the summary through
 * LoadWithin and fill one shared FileInventory. Damage becomes a warning and the work goes on with
 * what is left, whereas a reader failure sets read_error and ends it.
 */
#include "formats/inventory.h"

#include <algorithm>

#include "formats/index_area.h"
#include "formats/summary.h"
#include "formats/summary_text.h"
#include "formats/wp5_prefix.h"

namespace wp {
namespace {

constexpr std::string_view kPasswordWarning = "password-protected: the summary fields are not read";

using namespace wp5_summary_fields;

// Numbers are unique in the table, but a name may serve several of them: 16 and 19 are both
// printer resources.
struct KnownFileType {
  std::uint8_t number;
  std::string_view name;
};
// The file types of the header as WordPerfect's own files carry them.
constexpr KnownFileType kFileTypes[] = {
    {1, "macro"},
    {2, "help"},
    {3, "keyboard"},
    {10, "document"},
    {11, "dictionary"},
    {12, "thesaurus"},
    {13, "block"},
    {16, "printer resource"},
    {17, "setup"},
    {19, "printer resource"},
    {20, "display resource"},
    {22, "graphics"},
    {kFileTypeMacroNoSource, "macro without source"},
};

bool IsPrinterPacket(std::uint8_t type) {
  switch (type) {
    case kPacketFontList:
    case kPacketFontList2:
    case kPacketPsTable:
    case kPacketPsTable2:
    case kPacketPrsInfo:
      return true;
    default:
      return false;
  }
}

// Bytes of [offset, offset + size) that lie inside a file of `file_size`.
std::uint64_t BytesWithin(std::uint64_t offset, std::uint64_t size, std::uint64_t file_size) {
  // Returning here keeps the unsigned subtraction below from wrapping. An offset of 90 and a size
  // of 20 in a file of 100 bytes give 10.
  if (offset >= file_size) return 0;
  return std::min(size, file_size - offset);
}

// Keeps the order in which names are first met, which a sorted set would lose. Empty names are
// ignored.
void AddName(std::vector<std::string>& names, std::string_view name) {
  if (name.empty()) return;
  if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
}

// Loads `size` bytes at `offset`, no further than the end of the file and
// the summary budget. False when the reader failed.
bool LoadWithin(ByteReader& in, std::uint64_t offset, std::uint64_t size, std::uint64_t file_size,
                Bytes& data, FileInventory& inventory) {
  // The size is cut to the file first, so the budget warning appears only when the file really
  // holds that many bytes, not when a damaged size field merely claims them.
  std::uint64_t want = BytesWithin(offset, size, file_size);
  if (want > kInventorySummaryBudget) {
    want = kInventorySummaryBudget;
    inventory.warnings.push_back("summary packet larger than " +
                                 std::to_string(kInventorySummaryBudget) +
                                 " bytes: only its start is read");
  }
  // Only a reader failure counts as false. If the input ends early, data keeps what arrived and
  // the caller works with that part.
  if (LoadPacket(in, offset, static_cast<std::size_t>(want), data) == CopyStatus::kReadFailed) {
    inventory.read_error = in.last_error();
    return false;
  }
  return true;
}

// A stretch of the file's bytes, [start, end).
struct ByteRange {
  std::uint64_t start;
  std::uint64_t end;
};

// Bytes the ranges hold together, each counted once where they overlap.
std::uint64_t BytesCovered(std::vector<ByteRange> ranges) {
  // Sorting by start lets one pass do the count, with reach as the end of everything counted so
  // far. The ranges 0-10, 5-15 and 12-14 add 10, 5 and 0, so 15 bytes are covered.
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
  std::uint64_t covered = 0;
  std::uint64_t reach = 0;
  for (const ByteRange& r : ranges) {
    const std::uint64_t from = std::max(r.start, reach);
    // A range lying wholly inside earlier ones ends at or before from; without this test the
    // unsigned difference would wrap.
    if (r.end > from) covered += r.end - from;
    reach = std::max(reach, r.end);
  }
  return covered;
}

// Counts and damage of the 6.0 packets: data past the end of the file,
// negative sizes, and packets whose data share bytes.
void SurveyPackets(const PacketIndex& index, std::uint64_t file_size, FileInventory& inventory) {
  struct Span {
    std::uint64_t start;
    std::uint64_t end;
    std::size_t number;
  };
  // These spans keep the size each entry claims, while the deleted and printer ranges are cut at
  // the end of the file. Overlap is therefore judged by the claims, and byte totals by what the
  // file holds.
  std::vector<Span> spans;
  std::vector<ByteRange> deleted;
  std::vector<ByteRange> printer;
  std::size_t past_end = 0;
  std::size_t first_past_end = 0;
  std::size_t negative = 0;
  for (std::size_t i = 0; i < index.entries.size(); ++i) {
    const IndexEntry& e = index.entries[i];
    const std::size_t number = i + 1;
    if (e.size < 0) {
      ++negative;
      continue;
    }
    if (e.size == 0) continue;
    const auto size = static_cast<std::uint64_t>(e.size);
    // The sum is made in 64 bits, so a large 32-bit offset plus the size cannot wrap round to a
    // small value.
    if (e.offset + size > file_size) {
      if (past_end++ == 0) first_past_end = number;
    }
    // For a packet starting past the end this range is empty and adds nothing to the totals.
    const ByteRange held{e.offset, e.offset + BytesWithin(e.offset, size, file_size)};
    if (e.type == kPacketDeleted) deleted.push_back(held);
    if (IsPrinterPacket(e.type)) printer.push_back(held);
    spans.push_back({e.offset, e.offset + size, number});
  }
  // Set even when no such packet exists: 0 says the index was read and holds none, while an unset
  // value says there was no usable index.
  inventory.deleted_packet_bytes = BytesCovered(std::move(deleted));
  inventory.printer_data_bytes = BytesCovered(std::move(printer));
  if (past_end > 0) {
    inventory.warnings.push_back(std::to_string(past_end) +
                                 " packet(s) run past the end of the file (first: packet " +
                                 std::to_string(first_past_end) + ")");
  }
  if (negative > 0) {
    inventory.warnings.push_back(std::to_string(negative) + " packet(s) with a negative size");
  }
  // Ties are broken by packet number so that the pair named in the warning does not depend on how
  // the sort orders equal starts.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.start != b.start ? a.start < b.start : a.number < b.number;
  });
  std::size_t overlapping = 0;
  std::size_t first_a = 0;
  std::size_t first_b = 0;
  std::uint64_t reach = 0;
  std::size_t reach_number = 0;
  // Each packet is compared with the one reaching farthest so far, not with its neighbour. With
  // packet 1 at 100-200, packet 2 at 150-160 and packet 3 at 180-220, packet 3 misses packet 2 but
  // still overlaps packet 1; the count is 2 and the first pair is 1 and 2.
  for (const Span& s : spans) {
    // Packet numbers start at 1, so a reach_number of 0 means no packet has been seen yet.
    if (reach_number != 0 && s.start < reach) {
      if (overlapping++ == 0) {
        first_a = std::min(reach_number, s.number);
        first_b = std::max(reach_number, s.number);
      }
    }
    if (s.end > reach) {
      reach = s.end;
      reach_number = s.number;
    }
  }
  if (overlapping > 0) {
    inventory.warnings.push_back(std::to_string(overlapping) +
                                 " packet(s) overlap another (first: packets " +
                                 std::to_string(first_a) + " and " + std::to_string(first_b) + ")");
  }
}

// A field left blank holds an empty text or a date of zeros: nothing
// anyone wrote there.
bool HoldsSomething(ByteSpan packet, const SummaryField& field) {
  if (field.IsDate()) {
    // A date that cannot be read counts as blank, just like one whose year, month and day are all
    // zero.
    const std::optional<SummaryDate> date = ReadSummaryDate(packet, field);
    return date && (date->year != 0 || date->month != 0 || date->day != 0);
  }
  // The bounds test comes first so that the two-byte read stays inside the field. A first word of
  // zero is an empty text.
  return field.content + 2 <= field.end && GetLe16(packet, field.content) != 0;
}

void InventoryWp6(ByteReader& in, const FileHeader& header, std::uint64_t size,
                  FileInventory& inventory) {
  // The extension is skipped because nothing here uses it. In the counted style a short entry
  // block comes back as no index and ends in the warning below, not as a read error.
  IndexReadResult read = ReadPacketIndex(in, header, ExtensionMode::kSkip, ReadStyle::kCounted);
  if (read.status == IndexStatus::kReadFailed) {
    inventory.read_error = in.last_error();
    return;
  }
  if (read.status != IndexStatus::kOk) {
    inventory.warnings.emplace_back("the packet index cannot be read");
    return;
  }
  const PacketIndex& index = read.index;
  inventory.packets = index.entries.size();
  // Done before the password check, so a protected file still gets its packet counts, byte totals
  // and damage warnings.
  SurveyPackets(index, size, inventory);
  const std::optional<std::size_t> number = FindPacket(index, kPacketSummary);
  inventory.summary = number.has_value();
  if (!number) return;
  if (IsPasswordProtected(header)) {
    inventory.warnings.emplace_back(kPasswordWarning);
    return;
  }
  // The number was just found in this same index, so PacketEntry cannot return nullptr here.
  const IndexEntry& entry = *PacketEntry(index, *number);
  // A negative size must stop here, since the cast to unsigned below would turn it into a huge
  // one. The summary is still reported as present, without fields.
  if (entry.size <= 0) return;
  Bytes packet;
  if (!LoadWithin(in, entry.offset, static_cast<std::uint64_t>(entry.size), size, packet,
                  inventory)) {
    return;
  }
  const SummaryWalk walk = WalkSummaryFields(packet);
  for (const SummaryField& field : walk.fields) {
    if (HoldsSomething(packet, field)) {
      AddName(inventory.summary_fields, SummaryFieldNames(field.identifier));
    }
  }
  if (walk.stopped_early) {
    inventory.warnings.emplace_back("summary records end at a damaged record");
  }
  if (walk.unknown_identifiers > 0) {
    inventory.warnings.push_back(std::to_string(walk.unknown_identifiers) +
                                 " summary record(s) with a field number outside 1 to 51");
  }
}

// Whether a 5.x string, read as its text (extended characters decoded,
// codes stepped over), holds more than blanks and line ends.
bool HoldsText(const std::string& text) {
  // Decoding comes before the test because a string made only of codes has bytes but no text to
  // show.
  const std::string decoded =
      Wp5TextToUtf8(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  return decoded.find_first_not_of(" \n") != std::string::npos;
}

// The 5.x strings under the names of the 6.0 fields that hold the same
// facts.
void NameWp5Fields(const Wp5Summary& s, std::vector<std::string>& names) {
  // The descriptive type, account and keywords are taken only from the 5.1 layout.
  const bool v51 = s.layout == Wp5SummaryLayout::k51;
  const auto add = [&names](int id, const std::string& text) {
    if (HoldsText(text)) AddName(names, SummaryFieldNames(id));
  };
  add(kCreationDate, s.creation_date);
  add(kDescriptiveName, s.descriptive_name);
  if (v51) add(kDescriptiveType, s.descriptive_type);
  add(kSubject, s.subject);
  add(kAuthor, s.author);
  add(kTypist, s.typist);
  // The abstract is tested by its first element alone and does not pass through HoldsText, so one
  // that holds only blanks is still named.
  if (!s.abstract.empty() && s.abstract[0] != 0)
    AddName(names, SummaryFieldNames(kSummaryAbstract));
  if (v51) {
    add(kAccount, s.account);
    add(kKeywords, s.keywords);
  }
}

void InventoryWp5(ByteReader& in, const FileHeader& header, std::uint64_t size,
                  FileInventory& inventory) {
  // Returns with summary unset, because no lookup was made that could tell whether one exists.
  if (IsPasswordProtected(header)) {
    inventory.warnings.emplace_back("password-protected: the summary is not read");
    return;
  }
  const Wp5SummaryLookup lookup = FindWp5Summary(in, header, size);
  switch (lookup.status) {
    case Wp5SummaryStatus::kFound:
      break;
    // Not a reason to stop: LoadWithin cuts the packet at the end of the file, and the fields in
    // the remaining part are still named.
    case Wp5SummaryStatus::kPacketPastEnd:
      inventory.warnings.emplace_back("the summary packet runs past the end of the file");
      break;
    case Wp5SummaryStatus::kNone:
      inventory.summary = false;
      return;
    case Wp5SummaryStatus::kChainLoops:
      inventory.summary = false;
      inventory.warnings.emplace_back("the packet index loops back on itself");
      return;
    case Wp5SummaryStatus::kBlockCutShort:
      inventory.summary = false;
      inventory.warnings.emplace_back("the packet index is cut short by the end of the file");
      return;
    // The summary stays unset here, unlike the damaged-index cases above, which report it as
    // absent.
    case Wp5SummaryStatus::kReadError:
      inventory.read_error = lookup.error;
      return;
  }
  inventory.summary = true;
  Bytes packet;
  if (!LoadWithin(in, lookup.offset, lookup.length, size, packet, inventory)) return;
  NameWp5Fields(ReadWp5Summary(packet), inventory.summary_fields);
}

}  // namespace

std::string_view ProductName(std::uint8_t product_type) {
  return product_type == kProductWordPerfect ? "WordPerfect" : "";
}

std::string_view FileTypeName(std::uint8_t file_type) {
  for (const KnownFileType& known : kFileTypes) {
    if (known.number == file_type) return known.name;
  }
  return {};
}

FileInventory TakeInventory(ByteReader& in, const FileHeader& header, std::uint64_t size) {
  FileInventory inventory;
  inventory.size = size;
  // Capping the offset at the size keeps the subtraction below from wrapping. An offset of 1200 in
  // a file of 1000 bytes gives a prefix of 1000 and a text of 0.
  inventory.prefix_size = std::min<std::uint64_t>(header.document_area_offset, size);
  inventory.text_size = size - inventory.prefix_size;
  if (header.document_area_offset > size) {
    inventory.warnings.push_back("the document area begins at byte " +
                                 std::to_string(header.document_area_offset) +
                                 ", past the end of the file");
  }
  // ReadPacketIndex expects the reader just behind the file header, wherever the caller left it.
  if (!in.Seek(kFileHeaderSize)) {
    inventory.read_error = in.last_error();
    return inventory;
  }
  switch (NameVersion(header).generation) {
    case WpGeneration::kWp6:
      InventoryWp6(in, header, size, inventory);
      break;
    case WpGeneration::kWp5:
      // Other 5.x file types get only their sizes, and their summary stays unset.
      if (header.file_type == kFileTypeDocument) {
        InventoryWp5(in, header, size, inventory);
      }
      break;
    case WpGeneration::kUnknown:
      break;
  }
  return inventory;
}

}  // namespace wp
