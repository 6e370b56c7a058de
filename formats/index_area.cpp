#include "formats/index_area.h"

#include <algorithm>

namespace wp {
namespace {

// Reads exactly `size` bytes into `data`, growing the block only with the
// bytes that arrive. Returns kShortInput when the input ends first.
CopyStatus ReadGrowing(ByteReader& in, std::size_t size, Bytes& data) {
  data.clear();
  constexpr std::size_t kChunk = 16384;
  while (data.size() < size) {
    const std::size_t want = std::min(kChunk, size - data.size());
    const std::size_t at = data.size();
    data.resize(at + want);
    const std::ptrdiff_t got = in.Read(std::span<std::uint8_t>(data.data() + at, want));
    if (got < 0) {
      data.resize(at);
      return CopyStatus::kReadFailed;
    }
    data.resize(at + static_cast<std::size_t>(got));
    if (static_cast<std::size_t>(got) < want) return CopyStatus::kShortInput;
  }
  return CopyStatus::kOk;
}

}  // namespace

IndexHeader DecodeIndexHeader(ByteSpan b) {
  IndexHeader h;
  h.marker = b[0];
  h.flags = b[1];
  h.count = GetLe16(b, 2);
  std::copy_n(b.begin() + 4, h.rest.size(), h.rest.begin());
  return h;
}

std::array<std::uint8_t, kIndexRecordSize> EncodeIndexHeader(const IndexHeader& h) {
  std::array<std::uint8_t, kIndexRecordSize> raw{};
  raw[0] = h.marker;
  raw[1] = h.flags;
  PutLe16(raw, 2, h.count);
  std::copy(h.rest.begin(), h.rest.end(), raw.begin() + 4);
  return raw;
}

IndexEntry DecodeIndexEntry(ByteSpan b) {
  IndexEntry e;
  e.flags = b[0];
  e.type = b[1];
  e.aux1 = GetLe16(b, 2);
  e.aux2 = GetLe16(b, 4);
  e.size = static_cast<std::int32_t>(GetLe32(b, 6));
  e.offset = GetLe32(b, 10);
  return e;
}

std::array<std::uint8_t, kIndexRecordSize> EncodeIndexEntry(const IndexEntry& e) {
  std::array<std::uint8_t, kIndexRecordSize> raw{};
  raw[0] = e.flags;
  raw[1] = e.type;
  PutLe16(raw, 2, e.aux1);
  PutLe16(raw, 4, e.aux2);
  PutLe32(raw, 6, static_cast<std::uint32_t>(e.size));
  PutLe32(raw, 10, e.offset);
  return raw;
}

std::optional<std::size_t> EntryCount(const IndexHeader& header) {
  if (header.marker != kIndexMarker || header.count == 0) return std::nullopt;
  const std::size_t entries = header.count - 1u;
  if (entries > kMaxIndexEntries) return std::nullopt;
  return entries;
}

IndexReadResult ReadPacketIndex(ByteReader& in, const FileHeader& header, ExtensionMode mode,
                                ReadStyle style, std::size_t memory_budget) {
  IndexReadResult result;
  PacketIndex& index = result.index;
  const IndexAreaPosition start = IndexAreaStart(header);
  index.index_start = start.offset;
  index.has_extension = start.stored_value_used;

  if (index.has_extension) {
    if (mode == ExtensionMode::kRead) {
      const std::size_t length = start.offset - kFileHeaderSize;
      if (length > memory_budget) {
        result.status = IndexStatus::kInsufficientMemory;
        return result;
      }
      HeaderExtension extension;
      const CopyStatus read = ReadGrowing(in, length, extension.bytes);
      if (read == CopyStatus::kReadFailed) {
        result.status = IndexStatus::kReadFailed;
        return result;
      }
      // A file that ends inside its extension has no index header either.
      if (read != CopyStatus::kOk) return result;
      index.extension = std::move(extension);
    } else if (!in.Seek(start.offset)) {
      result.status = IndexStatus::kReadFailed;
      return result;
    }
  }

  std::array<std::uint8_t, kIndexRecordSize> raw{};
  const std::ptrdiff_t got = in.Read(raw);
  if (got < 0) {
    result.status = IndexStatus::kReadFailed;
    return result;
  }
  if (static_cast<std::size_t>(got) < kIndexRecordSize) return result;
  index.header = DecodeIndexHeader(raw);
  const std::optional<std::size_t> count = EntryCount(index.header);
  if (!count) return result;

  const std::size_t block_bytes = *count * kIndexRecordSize;
  if (block_bytes > memory_budget) {
    result.status = IndexStatus::kInsufficientMemory;
    return result;
  }
  Bytes block;
  switch (ReadGrowing(in, block_bytes, block)) {
    case CopyStatus::kOk:
      break;
    case CopyStatus::kReadFailed:
      result.status = IndexStatus::kReadFailed;
      return result;
    default:
      if (style == ReadStyle::kUncounted) result.status = IndexStatus::kTruncated;
      return result;
  }
  index.entries.reserve(*count);
  for (std::size_t k = 0; k < *count; ++k) {
    index.entries.push_back(
        DecodeIndexEntry(ByteSpan(block).subspan(k * kIndexRecordSize, kIndexRecordSize)));
  }
  result.status = IndexStatus::kOk;
  return result;
}

std::optional<std::size_t> FindPacket(const PacketIndex& index, std::uint8_t type) {
  for (std::size_t k = 0; k < index.entries.size(); ++k) {
    if (index.entries[k].type == type) return k + 1;
  }
  return std::nullopt;
}

const IndexEntry* PacketEntry(const PacketIndex& index, std::size_t number) {
  if (number == 0 || number > index.entries.size()) return nullptr;
  return &index.entries[number - 1];
}

CopyStatus LoadPacket(ByteReader& in, std::uint64_t offset, std::size_t size, Bytes& data) {
  data.clear();
  if (!in.Seek(offset)) return CopyStatus::kReadFailed;
  return ReadGrowing(in, size, data);
}

CopyStatus CopyRange(ByteReader& in, ByteWriter& out, std::uint64_t offset, std::uint64_t size,
                     std::span<std::uint8_t> buffer) {
  if (size == 0) return CopyStatus::kOk;
  if (buffer.empty()) return CopyStatus::kReadFailed;
  if (!in.Seek(offset)) return CopyStatus::kReadFailed;
  std::uint64_t remaining = size;
  while (remaining > 0) {
    const std::ptrdiff_t copied = out.CopyDirect(in, remaining);
    if (copied == kNoDirectCopy) break;
    if (copied < 0) return CopyStatus::kWriteFailed;
    if (copied == 0) return CopyStatus::kShortInput;
    remaining -= static_cast<std::uint64_t>(copied);
  }
  while (remaining > 0) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
    const std::ptrdiff_t got = in.Read(buffer.first(want));
    if (got < 0) return CopyStatus::kReadFailed;
    if (got == 0) return CopyStatus::kShortInput;
    if (!out.Write(buffer.first(static_cast<std::size_t>(got)))) return CopyStatus::kWriteFailed;
    remaining -= static_cast<std::uint64_t>(got);
  }
  return CopyStatus::kOk;
}

CopyStatus CopyRest(ByteReader& in, ByteWriter& out, std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return CopyStatus::kReadFailed;
  for (;;) {
    const std::ptrdiff_t copied = out.CopyDirect(in, std::uint64_t{1} << 30);
    if (copied == kNoDirectCopy) break;
    if (copied < 0) return CopyStatus::kWriteFailed;
    if (copied == 0) return CopyStatus::kOk;
  }
  for (;;) {
    const std::ptrdiff_t got = in.Read(buffer);
    if (got < 0) return CopyStatus::kReadFailed;
    if (got > 0 && !out.Write(buffer.first(static_cast<std::size_t>(got)))) {
      return CopyStatus::kWriteFailed;
    }
    if (static_cast<std::size_t>(got) < buffer.size()) return CopyStatus::kOk;
  }
}

PrefixLayout PlanCompactPrefix(const FileHeader& header, const PacketIndex& index,
                               std::span<const EntryChoice> selection,
                               ExtensionHandling extension) {
  PrefixLayout layout;
  auto choice = [&](std::size_t k) {
    return selection.empty() || k >= selection.size() ? EntryChoice::kKeep : selection[k];
  };

  const HeaderExtension* ext = nullptr;
  if (index.has_extension && extension != ExtensionHandling::kDrop) {
    if (!index.extension) {
      layout.status = CopyStatus::kNoExtension;
      return layout;
    }
    ext = &*index.extension;
  }
  const std::uint64_t ext_length = ext ? ext->bytes.size() : 0;

  // The entries as written, with their sizes; the layout is computed in 64
  // bits so that a damaged size cannot wrap the new offsets.
  std::uint64_t n = 0;
  std::uint64_t data_total = 0;
  for (std::size_t k = 0; k < index.entries.size(); ++k) {
    const EntryChoice c = choice(k);
    if (c == EntryChoice::kDrop) continue;
    WrittenEntry w{index.entries[k], index.entries[k].offset};
    if (c == EntryChoice::kBlank) {
      w.entry.type = kPacketDeleted;
      w.entry.size = 0;
    }
    if (w.entry.size < 0) {
      layout.status = CopyStatus::kBadPacket;
      return layout;
    }
    data_total += static_cast<std::uint64_t>(w.entry.size);
    layout.written.push_back(w);
    ++n;
  }
  const std::uint64_t base = kFileHeaderSize + ext_length + kIndexRecordSize * (n + 1);
  if (base + data_total > UINT32_MAX || n + 1 > UINT16_MAX) {
    layout.status = CopyStatus::kBadPacket;
    return layout;
  }
  layout.document_area_offset = static_cast<std::uint32_t>(base + data_total);

  FileHeader out_header = header;
  out_header.document_area_offset = layout.document_area_offset;
  if (extension == ExtensionHandling::kDrop) out_header.index_area_offset = 0;
  const auto raw_header = EncodeFileHeader(out_header);
  layout.bytes.assign(raw_header.begin(), raw_header.end());

  if (ext) {
    HeaderExtension copy = *ext;
    if (extension == ExtensionHandling::kAdjust && copy.HasFileLength()) {
      // Keep the distance between the document area and the recorded file
      // length as it was (32-bit arithmetic, as the field is 32 bits).
      copy.SetFileLength(layout.document_area_offset + copy.FileLength() -
                         header.document_area_offset);
    }
    layout.bytes.insert(layout.bytes.end(), copy.bytes.begin(), copy.bytes.end());
  }

  IndexHeader index_header = index.header;
  index_header.count = static_cast<std::uint16_t>(n + 1);
  const auto raw_index = EncodeIndexHeader(index_header);
  layout.bytes.insert(layout.bytes.end(), raw_index.begin(), raw_index.end());

  std::uint32_t running = static_cast<std::uint32_t>(base);
  for (WrittenEntry& w : layout.written) {
    w.entry.offset = running;
    running += static_cast<std::uint32_t>(w.entry.size);
    const auto raw = EncodeIndexEntry(w.entry);
    layout.bytes.insert(layout.bytes.end(), raw.begin(), raw.end());
  }
  return layout;
}

PrefixResult WriteCompactPrefix(ByteReader& in, ByteWriter& out, const FileHeader& header,
                                const PacketIndex& index, std::span<const EntryChoice> selection,
                                ExtensionHandling extension, std::span<std::uint8_t> buffer) {
  PrefixResult result;
  const PrefixLayout layout = PlanCompactPrefix(header, index, selection, extension);
  result.status = layout.status;
  if (layout.status != CopyStatus::kOk) return result;
  result.document_area_offset = layout.document_area_offset;
  if (!out.Write(layout.bytes)) {
    result.status = CopyStatus::kWriteFailed;
    return result;
  }
  for (const WrittenEntry& w : layout.written) {
    if (w.entry.size <= 0) continue;
    result.status =
        CopyRange(in, out, w.old_offset, static_cast<std::uint64_t>(w.entry.size), buffer);
    if (result.status != CopyStatus::kOk) return result;
  }
  return result;
}

std::uint64_t KeptDataSize(const PacketIndex& index, std::span<const EntryChoice> selection) {
  std::uint64_t total = 0;
  for (std::size_t k = 0; k < index.entries.size(); ++k) {
    const IndexEntry& e = index.entries[k];
    const bool kept =
        selection.empty() || (k < selection.size() && selection[k] == EntryChoice::kKeep);
    if (kept && e.size > 0) total += static_cast<std::uint64_t>(e.size);
  }
  return total;
}

}  // namespace wp
