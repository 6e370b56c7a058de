// The 6.0 index area: reading it in both styles and both extension modes,
// planning a compact prefix and writing it. Input: one control byte (bit 0:
// keep every entry; else the second byte picks keep/blank/drop per entry),
// one selection byte, then the file.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/index_area.h"
#include "fuzz/fuzz_check.h"

namespace {

bool SameEntry(const wp::IndexEntry& a, const wp::IndexEntry& b) {
  return a.flags == b.flags && a.type == b.type && a.aux1 == b.aux1 && a.aux2 == b.aux2 &&
         a.size == b.size && a.offset == b.offset;
}

bool SameEntries(const wp::PacketIndex& a, const wp::PacketIndex& b) {
  if (a.entries.size() != b.entries.size()) return false;
  for (std::size_t k = 0; k < a.entries.size(); ++k) {
    if (!SameEntry(a.entries[k], b.entries[k])) return false;
  }
  return true;
}

wp::IndexReadResult Read(wp::ByteSpan file, const wp::FileHeader& header, wp::ExtensionMode mode,
                         wp::ReadStyle style) {
  wpfuzz::CountingReader reader(file);
  FUZZ_CHECK(reader.Seek(wp::kFileHeaderSize));
  wp::IndexReadResult result = wp::ReadPacketIndex(reader, header, mode, style);
  FUZZ_CHECK(result.status != wp::IndexStatus::kReadFailed);
  if (result.status != wp::IndexStatus::kOk) return result;

  // Everything read was really in the file, and is what the file holds.
  const wp::PacketIndex& index = result.index;
  const wp::IndexAreaPosition start = wp::IndexAreaStart(header);
  FUZZ_CHECK(index.index_start == start.offset);
  FUZZ_CHECK(index.has_extension == start.stored_value_used);
  FUZZ_CHECK(index.entries.size() + 1 == index.header.count);
  FUZZ_CHECK(index.entries.size() <= wp::kMaxIndexEntries);
  const std::size_t end = index.index_start + wp::kIndexRecordSize * index.header.count;
  FUZZ_CHECK(end <= file.size());
  for (std::size_t k = 0; k < index.entries.size(); ++k) {
    const auto at = index.index_start + wp::kIndexRecordSize * (k + 1);
    FUZZ_CHECK(SameEntry(index.entries[k], wp::DecodeIndexEntry(file.subspan(at, 14))));
  }
  if (mode == wp::ExtensionMode::kRead && index.has_extension) {
    FUZZ_CHECK(index.extension.has_value());
    const wp::Bytes& ext = index.extension->bytes;
    FUZZ_CHECK(ext.size() == index.index_start - wp::kFileHeaderSize);
    FUZZ_CHECK(std::equal(ext.begin(), ext.end(), file.begin() + wp::kFileHeaderSize));
  }
  return result;
}

void CheckPrefix(wp::ByteSpan file, const wp::FileHeader& header, const wp::PacketIndex& index,
                 std::span<const wp::EntryChoice> selection, wp::ExtensionHandling handling) {
  const wp::PrefixLayout plan = wp::PlanCompactPrefix(header, index, selection, handling);
  if (index.has_extension && handling != wp::ExtensionHandling::kDrop && !index.extension) {
    FUZZ_CHECK(plan.status == wp::CopyStatus::kNoExtension);
    return;
  }
  if (plan.status != wp::CopyStatus::kOk) {
    FUZZ_CHECK(plan.status == wp::CopyStatus::kBadPacket);
    return;
  }

  // Every planned offset lies inside the new prefix, behind the index, one
  // packet after the other, and the document area follows the last.
  std::uint64_t running = plan.bytes.size();
  for (const wp::WrittenEntry& w : plan.written) {
    FUZZ_CHECK(w.entry.size >= 0);
    FUZZ_CHECK(w.entry.offset == running);
    running += static_cast<std::uint64_t>(w.entry.size);
  }
  FUZZ_CHECK(running == plan.document_area_offset);
  FUZZ_CHECK(wp::KeptDataSize(index, selection) == running - plan.bytes.size());

  // The planned bytes read back as a prefix with the written entries.
  wp::FileHeader written_header;
  FUZZ_CHECK(wp::ReadFileHeader(plan.bytes, written_header) == wp::kFileHeaderSize);
  FUZZ_CHECK(written_header.document_area_offset == plan.document_area_offset);
  wp::MemoryReader back(plan.bytes);
  FUZZ_CHECK(back.Seek(wp::kFileHeaderSize));
  const wp::IndexReadResult reread = wp::ReadPacketIndex(
      back, written_header, wp::ExtensionMode::kRead, wp::ReadStyle::kUncounted);
  FUZZ_CHECK(reread.status == wp::IndexStatus::kOk);
  FUZZ_CHECK(reread.index.entries.size() == plan.written.size());
  for (std::size_t k = 0; k < plan.written.size(); ++k) {
    FUZZ_CHECK(SameEntry(reread.index.entries[k], plan.written[k].entry));
  }
  FUZZ_CHECK(reread.index.index_start + wp::kIndexRecordSize * (plan.written.size() + 1) ==
             plan.bytes.size());
  if (handling == wp::ExtensionHandling::kAsRead && index.has_extension) {
    FUZZ_CHECK(reread.index.extension && reread.index.extension->bytes == index.extension->bytes);
  }

  // The written prefix is the plan followed by each kept packet's data.
  wpfuzz::CountingReader in(file);
  wp::MemoryWriter out;
  std::array<std::uint8_t, 61> buffer{};
  const wp::PrefixResult result =
      wp::WriteCompactPrefix(in, out, header, index, selection, handling, buffer);
  const wp::Bytes& bytes = out.bytes();
  FUZZ_CHECK(bytes.size() >= plan.bytes.size());
  FUZZ_CHECK(std::equal(plan.bytes.begin(), plan.bytes.end(), bytes.begin()));
  bool all_there = true;
  for (const wp::WrittenEntry& w : plan.written) {
    // Blanked entries carry no data, wherever their old offset points.
    if (w.entry.size > 0 &&
        static_cast<std::uint64_t>(w.old_offset) + static_cast<std::uint64_t>(w.entry.size) >
            file.size()) {
      all_there = false;
    }
  }
  if (!all_there) {
    FUZZ_CHECK(result.status == wp::CopyStatus::kShortInput);
    return;
  }
  FUZZ_CHECK(result.status == wp::CopyStatus::kOk);
  FUZZ_CHECK(result.document_area_offset == plan.document_area_offset);
  FUZZ_CHECK(bytes.size() == plan.document_area_offset);
  for (const wp::WrittenEntry& w : plan.written) {
    const auto n = static_cast<std::size_t>(w.entry.size);
    FUZZ_CHECK(std::memcmp(bytes.data() + w.entry.offset, file.data() + w.old_offset, n) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool keep_all = (data[0] & 1) != 0;
  const std::uint8_t pattern = data[1];
  const wp::ByteSpan file(data + 2, size - 2);
  wp::FileHeader header;
  if (wp::ReadFileHeader(file, header) < wp::kFileHeaderSize) return 0;

  const auto counted_read = Read(file, header, wp::ExtensionMode::kRead, wp::ReadStyle::kCounted);
  const auto uncounted_read =
      Read(file, header, wp::ExtensionMode::kRead, wp::ReadStyle::kUncounted);
  const auto counted_skip = Read(file, header, wp::ExtensionMode::kSkip, wp::ReadStyle::kCounted);
  const auto uncounted_skip =
      Read(file, header, wp::ExtensionMode::kSkip, wp::ReadStyle::kUncounted);

  // Both styles agree on a good index; only a short entry block sets them apart.
  for (const auto* pair : {&counted_read, &counted_skip}) {
    const auto& other = pair == &counted_read ? uncounted_read : uncounted_skip;
    FUZZ_CHECK((pair->status == wp::IndexStatus::kOk) == (other.status == wp::IndexStatus::kOk));
    if (pair->status == wp::IndexStatus::kOk) FUZZ_CHECK(SameEntries(pair->index, other.index));
    if (other.status == wp::IndexStatus::kTruncated) {
      FUZZ_CHECK(pair->status == wp::IndexStatus::kNoIndex);
    }
  }
  // Skipping the extension finds the same entries as reading it.
  if (counted_read.status == wp::IndexStatus::kOk && counted_skip.status == wp::IndexStatus::kOk) {
    FUZZ_CHECK(SameEntries(counted_read.index, counted_skip.index));
  }

  for (const auto* read : {&counted_read, &counted_skip}) {
    if (read->status != wp::IndexStatus::kOk) continue;
    std::vector<wp::EntryChoice> selection;
    if (!keep_all) {
      for (std::size_t k = 0; k < read->index.entries.size(); ++k) {
        selection.push_back(static_cast<wp::EntryChoice>(((pattern >> (2 * (k % 4))) & 3) % 3));
      }
    }
    for (const auto handling : {wp::ExtensionHandling::kAdjust, wp::ExtensionHandling::kAsRead,
                                wp::ExtensionHandling::kDrop}) {
      CheckPrefix(file, header, read->index, selection, handling);
    }
  }
  return 0;
}
