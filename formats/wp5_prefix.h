// The packet index of a WordPerfect 5.x prefix: a chain of 50-byte blocks
// of four entries each, from offset 16. The programs look in it only for
// the document summary packet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/byte_stream.h"
#include "formats/file_header.h"

namespace wp {

inline constexpr std::size_t kWp5IndexBlockSize = 50;
inline constexpr std::size_t kWp5IndexEntrySize = 10;
inline constexpr std::size_t kWp5EntriesPerBlock = 4;
inline constexpr std::uint16_t kWp5PacketEmpty = 0;
inline constexpr std::uint16_t kWp5PacketSummary = 1;
// A document whose document area begins at this offset or before has no
// packet index.
inline constexpr std::uint32_t kWp5NoIndexLimit = 65;

enum class Wp5SummaryStatus {
  kFound,
  kNone,           // no index, an empty entry first, or the chain ended
  kChainLoops,     // a next-block offset leads back to a block already read
  kBlockCutShort,  // a block is cut by the end of the file
  kPacketPastEnd,  // the summary entry names bytes beyond the end of the file
  kReadError,      // the reader failed; `error` holds its error number
};

struct Wp5SummaryLookup {
  Wp5SummaryStatus status = Wp5SummaryStatus::kNone;
  std::uint32_t offset = 0;  // as stored, counted from the document's start
  std::uint32_t length = 0;
  int error = 0;
};

// Follows the block chain of the document that begins at `document_start`
// of `reader` (0 for a file; the stream offset of the document for piped
// input, to which every stored offset is added). `size` is the number of
// bytes the reader holds in all. Every block is read once: a chain that
// comes back to a block already read ends the search.
Wp5SummaryLookup FindWp5Summary(ByteReader& reader, const FileHeader& header, std::uint64_t size,
                                std::uint64_t document_start = 0);

}  // namespace wp
