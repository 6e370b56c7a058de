// The WordPerfect 6.0 index area: the optional header extension between the
// 16-byte file header and the index, the 14-byte index header, one 14-byte
// entry per packet, and the routines that read it and write a compact new
// prefix (header, extension, index, packet data) for a rewritten file.
//
// Everything here works over byte spans or the ByteReader/ByteWriter
// interfaces of formats/byte_stream.h; nothing touches a file directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/bytes.h"
#include "formats/file_header.h"

namespace wp {

inline constexpr std::size_t kIndexRecordSize = 14;
inline constexpr std::uint8_t kIndexMarker = 2;
// The entry block is sized in 16 bits: at most 4681 entries (65534 bytes).
inline constexpr std::size_t kMaxEntryBlockBytes = 65534;
inline constexpr std::size_t kMaxIndexEntries = kMaxEntryBlockBytes / kIndexRecordSize;
// Block size of the copies made by the prefix stripper and macro compactor.
inline constexpr std::size_t kCopyBlockSize = 35000;
// Allocation budget for the extension block and the entry block: both are
// bounded by the format itself far below this.
inline constexpr std::size_t kDefaultIndexMemoryBudget = 1u << 20;

// Packet types the programs look at; every other value is carried as is.
enum PacketType : std::uint8_t {
  kPacketDeleted = 0x00,
  kPacketDictionary = 0x05,  // a document dictionary when its first word is 1
  kPacketEmbeddedText = 0x08,
  kPacketMacroRun = 0x0A,
  kPacketSummary = 0x12,
  kPacketMacroRun2 = 0x13,
  kPacketMacroRun3 = 0x14,
  kPacketTextReference = 0x1B,
  kPacketFontList = 0x20,
  kPacketPsTable = 0x21,
  kPacketFontList2 = 0x22,
  kPacketPrsInfo = 0x23,
  kPacketPsTable2 = 0x29,
  kPacketStyles = 0x30,
  kPacketStyles2 = 0x31,
};

struct IndexHeader {
  std::uint8_t marker = kIndexMarker;  // 2; anything else: no usable index
  std::uint8_t flags = 0;
  std::uint16_t count = 1;  // index records, this header included
  std::array<std::uint8_t, 10> rest{};
};

struct IndexEntry {
  std::uint8_t flags = 0;
  std::uint8_t type = 0;  // PacketType; 0 marks a deleted packet
  std::uint16_t aux1 = 0;
  std::uint16_t aux2 = 0;
  std::int32_t size = 0;  // bytes of data; 0 means none
  std::uint32_t offset = 0;
};

// The bytes from offset 16 up to the index start, kept whole. Only the
// file-length field (32 bits at offset 4, file offset 20) is interpreted.
struct HeaderExtension {
  Bytes bytes;
  bool HasFileLength() const { return bytes.size() >= 8; }
  std::uint32_t FileLength() const { return GetLe32(bytes, 4); }  // needs HasFileLength
  void SetFileLength(std::uint32_t length) { PutLe32(bytes, 4, length); }
};

// One file's index in memory. Packet number k (from 1) is entries[k - 1];
// the index header counts as number 0.
struct PacketIndex {
  std::uint32_t index_start = 16;
  bool has_extension = false;                // index-area offset 16 or more
  std::optional<HeaderExtension> extension;  // loaded only in read mode
  IndexHeader header;
  std::vector<IndexEntry> entries;  // count - 1 entries, in file order
};

IndexHeader DecodeIndexHeader(ByteSpan fourteen_bytes);
std::array<std::uint8_t, kIndexRecordSize> EncodeIndexHeader(const IndexHeader& header);
IndexEntry DecodeIndexEntry(ByteSpan fourteen_bytes);
std::array<std::uint8_t, kIndexRecordSize> EncodeIndexEntry(const IndexEntry& entry);

// Number of entries that `header` announces, or nothing when the index is
// unusable: wrong marker, a count of 0, or more than 4681 entries.
std::optional<std::size_t> EntryCount(const IndexHeader& header);

enum class ExtensionMode {
  kRead,  // load the header extension into memory
  kSkip,  // seek over it to the index start
};
enum class ReadStyle {
  kCounted,    // a short entry block means no index
  kUncounted,  // a short entry block is an input/output error
};

enum class IndexStatus {
  kOk,
  kNoIndex,             // no usable index (short or wrong index header, bad count, ...)
  kInsufficientMemory,  // a block exceeds the memory budget
  kTruncated,           // uncounted style: the entry block ends early
  kReadFailed,          // the reader failed; its last_error() tells why
};

struct IndexReadResult {
  IndexStatus status = IndexStatus::kNoIndex;
  PacketIndex index;  // meaningful only with kOk
};

// Reads the index of a 6.0 file. `in` stands just behind the 16-byte file
// header; `header` is that header as read. In read mode a header extension
// (index-area offset 16 or more) is read from there; a short extension
// means no index. In skip mode the reader is moved to the index start. On
// success the reader stands behind the last entry. No block is allocated
// beyond the bytes the input really holds.
IndexReadResult ReadPacketIndex(ByteReader& in, const FileHeader& header, ExtensionMode mode,
                                ReadStyle style,
                                std::size_t memory_budget = kDefaultIndexMemoryBudget);

// The lowest packet number whose entry has `type`, or nothing.
std::optional<std::size_t> FindPacket(const PacketIndex& index, std::uint8_t type);
// The entry of packet `number` (from 1), or nullptr when there is none.
const IndexEntry* PacketEntry(const PacketIndex& index, std::size_t number);

enum class CopyStatus {
  kOk,
  kReadFailed,   // the reader failed: its last_error()
  kWriteFailed,  // the writer failed: its last_error()
  kShortInput,   // the input ended before all bytes were copied
  kBadPacket,    // a written entry has a negative size, or the new offsets overflow 32 bits
  kNoExtension,  // adjust / as read asked for an extension that was not loaded
};

// Reads `size` bytes at `offset` into `data`. The block grows with the bytes
// that arrive, so a size field larger than the file never allocates more
// than the file holds. kShortInput when the input ends first (`data` then
// holds what arrived).
CopyStatus LoadPacket(ByteReader& in, std::uint64_t offset, std::size_t size, Bytes& data);

// Copies `size` bytes from `offset` of the input to the end of the output,
// through `buffer` (its size is the block size). A read that brings nothing
// ends the copy with kShortInput.
CopyStatus CopyRange(ByteReader& in, ByteWriter& out, std::uint64_t offset, std::uint64_t size,
                     std::span<std::uint8_t> buffer);

// Copies the input from its current position to its end onto the output,
// through `buffer`.
CopyStatus CopyRest(ByteReader& in, ByteWriter& out, std::span<std::uint8_t> buffer);

// What becomes of each entry in a compact prefix.
enum class EntryChoice : std::uint8_t {
  kKeep,   // written with its data
  kBlank,  // written with type 0 and size 0, no data (its place and number stay)
  kDrop,   // not written; later entries are renumbered
};

enum class ExtensionHandling {
  kAdjust,  // written with its file-length field moved with the document area
  kAsRead,  // written byte for byte
  kDrop,    // not written; the index-area offset becomes 0
};

struct PrefixResult {
  CopyStatus status = CopyStatus::kOk;
  std::uint32_t document_area_offset = 0;  // the new one, as written in the header
};

// The new prefix of a rewritten file, as pure bytes: header, extension,
// index header (count = kept and blanked entries + 1) and entries with
// their new offsets, without the packet data. Empty `selection` keeps every
// entry; otherwise it holds one choice per entry. kBadPacket / kNoExtension
// as for WriteCompactPrefix. A caller that filters some packets (instead of
// copying them) writes `bytes`, then each written entry's data in order.
struct WrittenEntry {
  IndexEntry entry;              // as written: new offset, blanked type and size
  std::uint32_t old_offset = 0;  // where its data stand in the input
};
struct PrefixLayout {
  CopyStatus status = CopyStatus::kOk;
  Bytes bytes;  // header + extension + index header + entries
  std::vector<WrittenEntry> written;
  std::uint32_t document_area_offset = 0;
};
PrefixLayout PlanCompactPrefix(const FileHeader& header, const PacketIndex& index,
                               std::span<const EntryChoice> selection, ExtensionHandling extension);

// Bytes of packet data that the kept entries of `selection` (every entry
// when it is empty) carry. More than the file holds means entries that
// share their bytes: copying each would make the file many times larger,
// so such a file counts as damaged.
std::uint64_t KeptDataSize(const PacketIndex& index, std::span<const EntryChoice> selection);

// Writes a complete prefix for a new file: the header (document-area offset
// and, with kDrop, index-area offset 0 set here; other changes such as a new
// file type made by the caller beforehand), the extension as asked, the
// index header, the written entries with running offsets, then each written
// entry's data copied from the input with CopyRange through `buffer`. The
// document area is the caller's. Nothing is written when the plan fails
// (kBadPacket, kNoExtension).
PrefixResult WriteCompactPrefix(ByteReader& in, ByteWriter& out, const FileHeader& header,
                                const PacketIndex& index, std::span<const EntryChoice> selection,
                                ExtensionHandling extension, std::span<std::uint8_t> buffer);

}  // namespace wp
