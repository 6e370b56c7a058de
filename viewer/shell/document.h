// Opening one document for the renderer: its header, the password test,
// the 6.0 index, where its summary is, and where its text begins. Works
// the same on a file and on a document inside the piped stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/byte_stream.h"
#include "formats/file_header.h"
#include "formats/index_area.h"
#include "formats/wp5_prefix.h"
#include "viewer/render/renderer.h"
#include "viewer/render/summary_page.h"

namespace wp::quorvel {

// A view of a stream in which offset 0 is stream offset `base`: every
// offset of a piped document (its document area, its index, its packets)
// counts from the document's first byte.
class ShiftedReader : public ByteReader {
 public:
  ShiftedReader(ByteReader& inner, std::uint64_t base) : inner_(inner), base_(base) {}
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override { return inner_.Read(buffer); }
  bool Seek(std::uint64_t offset) override {
    return offset <= UINT64_MAX - base_ && inner_.Seek(base_ + offset);
  }
  int last_error() const override { return inner_.last_error(); }
  std::uint64_t base() const { return base_; }

 private:
  ByteReader& inner_;
  std::uint64_t base_;
};

// Reads an open file descriptor at a position of its own (one system call
// a read, none a seek). Small reads are served from a block kept from the
// last one, since the renderer reads the same note and box packets again
// and again between its window refills.
class PositionedReader : public ByteReader {
 public:
  explicit PositionedReader(int fd) : fd_(fd) {}
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override;
  bool Seek(std::uint64_t offset) override {
    position_ = offset;
    return true;
  }
  int last_error() const override { return error_; }

 private:
  static constexpr std::size_t kBlockSize = 4096;
  std::ptrdiff_t ReadAt(std::span<std::uint8_t> buffer, std::uint64_t offset);

  int fd_;
  int error_ = 0;
  std::uint64_t position_ = 0;
  std::array<std::uint8_t, kBlockSize> block_{};
  std::uint64_t block_offset_ = 0;
  std::size_t block_length_ = 0;
  bool block_valid_ = false;
};

enum class DocumentStatus {
  kReady,
  kNotDocument,  // fewer than 16 header bytes, or not a document
  kPasswordProtected,
  kNoIndex,             // a 6.0 document without a usable index: given up silently
  kInsufficientMemory,  // the 6.0 entry block is beyond the memory budget
  kReadFailed,          // the reader failed; `error` tells why
};

struct PreparedDocument {
  DocumentStatus status = DocumentStatus::kNotDocument;
  int error = 0;
  FileHeader header;
  bool wp6 = false;
  // Where the document area begins, in the document's own offsets.
  std::uint64_t text_start = 0;
  PacketIndex index;  // 6.0 only
  // 6.0: the first summary packet, when there is one.
  std::optional<IndexEntry> summary6;
  // 5.x: the summary packet, when the prefix names one.
  std::optional<Wp5SummaryLookup> summary5;
};

// Reads the header from offset 0 of `reader` (a file, or a ShiftedReader
// on a piped document), tests it, and for a 6.0 document reads the index
// with its header extension skipped. `size` is the number of bytes from
// the document's first byte to the end of the input (the 5.x prefix is
// checked against it).
PreparedDocument PrepareDocument(ByteReader& reader, std::uint64_t size);

// Where a prepared document's summary and text are read: `reader` is the
// file or the whole piped stream, in which the document begins at
// `document_start`; `stream_size` is the bytes it holds in all. The
// results point into `doc` (its index).
SummarySource SummarySourceOf(const PreparedDocument& doc, ByteReader& reader,
                              std::uint64_t document_start, std::uint64_t stream_size,
                              const SummaryDate& file_date);
DocumentSource TextSourceOf(const PreparedDocument& doc, ByteReader& reader,
                            std::uint64_t document_start, bool piped);

// The last-write date of an open file, as the summary page shows it.
SummaryDate FileDate(int fd);

}  // namespace wp::quorvel
