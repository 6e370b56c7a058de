// Builders of synthetic WordPerfect 5.x and 6.0 files, so that each edge
// case of the formats can be made in a few lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytes.h"
#include "formats/file_header.h"

namespace wptest {

using wp::Bytes;

// The 16 header bytes. Defaults: a 6.0 document without password.
struct HeaderFields {
  bool signature = true;
  std::uint32_t document_area_offset = 16;
  std::uint8_t product_type = 1;
  std::uint8_t file_type = 10;
  std::uint8_t major_version = 2;
  std::uint8_t minor_version = 0;
  std::uint16_t encryption_key = 0;
  std::uint16_t index_area_offset = 0;
};
Bytes MakeHeader(const HeaderFields& fields);

// One 6.0 packet: its index entry and its data. The data is placed after the
// index unless `offset` is given; `size` defaults to the data's length.
struct Wp6Packet {
  std::uint8_t type = 0;
  std::uint8_t flags = 0;
  std::uint16_t aux1 = 0;
  std::uint16_t aux2 = 0;
  Bytes data;
  std::optional<std::int32_t> size;     // written instead of data.size()
  std::optional<std::uint32_t> offset;  // written instead of where the data lands
};

// A 6.0 file: header, optional header extension, index header, index
// entries, packet data in packet order, document area.
class Wp6Builder {
 public:
  Wp6Builder& Header(const HeaderFields& fields);  // offsets are filled in by Build
  Wp6Builder& FileType(std::uint8_t type);
  Wp6Builder& Password(std::uint16_t key);
  // Header extension of `bytes` (index at 16 + size). With `fill_length`, a
  // block of 8 or more bytes gets the file length at its offset 4.
  Wp6Builder& Extension(Bytes bytes, bool fill_length = true);
  // The usual 496-byte extension of real files (index at 512).
  Wp6Builder& StandardExtension();
  Wp6Builder& IndexMarker(std::uint8_t marker);
  Wp6Builder& IndexFlags(std::uint8_t flags);
  Wp6Builder& IndexRest(Bytes ten_bytes);
  Wp6Builder& CountOverride(std::uint16_t count);
  Wp6Builder& DocumentAreaOverride(std::uint32_t offset);
  // Adds a packet; returns its packet number (first is 1).
  int Add(Wp6Packet packet);
  int Add(std::uint8_t type, Bytes data);
  Wp6Builder& Document(Bytes text);
  Wp6Builder& Document(std::string_view text);

  Bytes Build() const;
  // Where the index header and the document area land in Build's output.
  std::uint32_t IndexStart() const;
  std::uint32_t DocumentAreaOffset() const;

 private:
  HeaderFields header_;
  std::optional<Bytes> extension_;
  bool fill_length_ = true;
  std::uint8_t marker_ = 2;
  std::uint8_t index_flags_ = 0;
  Bytes index_rest_ = Bytes(10, 0);
  std::optional<std::uint16_t> count_;
  std::optional<std::uint32_t> document_override_;
  std::vector<Wp6Packet> packets_;
  Bytes document_;
};

// A 5.x file: header, chained 50-byte index blocks of four entries each,
// packets, document area.
struct Wp5Packet {
  std::uint16_t type = 0;
  Bytes data;
  std::optional<std::uint32_t> length;  // written instead of data.size()
  std::optional<std::uint32_t> offset;  // written instead of where the data lands
};

class Wp5Builder {
 public:
  Wp5Builder& Header(const HeaderFields& fields);
  Wp5Builder& Add(Wp5Packet packet);
  Wp5Builder& Add(std::uint16_t type, Bytes data);
  Wp5Builder& Document(Bytes text);
  Wp5Builder& Document(std::string_view text);
  // Makes the last block's next-block offset point at the first block and
  // leaves out the empty entry that would end the index. With a number of
  // packets that is not a multiple of four the last block's unused entries
  // are still empty and end the index before the loop.
  Wp5Builder& LoopChain();
  Bytes Build() const;

 private:
  HeaderFields header_{true, 16, 1, 10, 0, 1, 0, 0};
  std::vector<Wp5Packet> packets_;
  Bytes document_;
  bool loop_ = false;
};

Bytes ToBytes(std::string_view text);
// `n` bytes first, first + step, first + 2 * step, ... (wrapping): packet
// data whose every byte shows where it came from.
Bytes Pattern(std::size_t n, std::uint8_t first, std::uint8_t step = 1);
// A 6.0 packet with its index entry's size and offset optionally forced.
Wp6Packet MakePacket(std::uint8_t type, Bytes data, std::optional<std::int32_t> size = std::nullopt,
                     std::optional<std::uint32_t> offset = std::nullopt);
Bytes Concat(std::initializer_list<Bytes> parts);
// A 6.0 document whose index names the same 4000 bytes of packet data
// 1 + `copies` times, in packets of `type`: each entry lies inside the
// file, together they name far more than the file holds. The shared data
// ends where the document area begins.
Bytes SharedPacketDataDoc(std::uint8_t type, int copies);

// Writes `built` (a document whose document area ends the file) to `path`
// and lengthens its document area with zero bytes to `total_bytes` in all,
// left as a hole where the file system keeps holes: a document as large as
// a test needs, made at once. False when the file cannot be written.
bool WriteLongDocument(const std::string& path, const Bytes& built, std::uint64_t total_bytes);

}  // namespace wptest
