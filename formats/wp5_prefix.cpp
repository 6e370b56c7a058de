/*
 * Looks for the summary packet by following a chain of index blocks that starts right after the
 * file header. Block and packet offsets count from `document_start`. The first summary entry ends
 * the search, and a search that ends without one returns the result with its initial status.
 */
#include "formats/wp5_prefix.h"

#include <array>
#include <set>

namespace wp {

Wp5SummaryLookup FindWp5Summary(ByteReader& reader, const FileHeader& header, std::uint64_t size,
                                std::uint64_t document_start) {
  Wp5SummaryLookup result;
  if (header.document_area_offset <= kWp5NoIndexLimit) return result;
  std::set<std::uint64_t> seen;
  std::uint64_t block_at = kFileHeaderSize;
  while (true) {
    // A block offset met twice would repeat the chain forever.
    if (!seen.insert(block_at).second) {
      result.status = Wp5SummaryStatus::kChainLoops;
      return result;
    }
    std::array<std::uint8_t, kWp5IndexBlockSize> block{};
    if (!reader.Seek(document_start + block_at)) {
      result.status = Wp5SummaryStatus::kReadError;
      result.error = reader.last_error();
      return result;
    }
    const std::ptrdiff_t got = reader.Read(block);
    if (got < 0) {
      result.status = Wp5SummaryStatus::kReadError;
      result.error = reader.last_error();
      return result;
    }
    if (static_cast<std::size_t>(got) < block.size()) {
      result.status = Wp5SummaryStatus::kBlockCutShort;
      return result;
    }
    for (std::size_t e = 0; e < kWp5EntriesPerBlock; ++e) {
      const std::size_t at = 10 + e * kWp5IndexEntrySize;
      const std::uint16_t type = GetLe16(block, at);
      // An empty entry ends the whole search, not just this block.
      if (type == kWp5PacketEmpty) return result;
      if (type == kWp5PacketSummary) {
        result.length = GetLe32(block, at + 2);
        result.offset = GetLe32(block, at + 6);
        // The sum is 64-bit, so large 32-bit fields cannot wrap. With start 128, offset 1000 and
        // length 200 the end is 1328, which still fits a `size` of 1328.
        const std::uint64_t packet_end = document_start + result.offset + result.length;
        result.status =
            packet_end > size ? Wp5SummaryStatus::kPacketPastEnd : Wp5SummaryStatus::kFound;
        return result;
      }
    }
    const std::uint32_t next = GetLe32(block, 6);
    if (next == 0) return result;
    block_at = next;
  }
}

}  // namespace wp
