// Opening one document for the renderer: its header, the password test,
// the 6.0 index, where its summary is, and where its text begins. Works
// the same on a file and on a document inside the piped stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/byte_stream.h"
#include "formats/file_header.h"
#include "formats/index_area.h"
#include "formats/wp5_prefix.h"
#include "runtime/file.h"
#include "viewer/render/renderer.h"
#include "viewer/render/summary_page.h"

namespace wp::quorvel {

inline constexpr std::string_view kNotWpDocument = " is not a WP Document file";
inline constexpr std::string_view kPasswordProtected = " is password protected";
inline constexpr std::string_view kPipedPasswordProtected =
    "Password protected file in piped input";
inline constexpr std::string_view kInsufficientMemoryLine = "Insufficient memory";
inline constexpr std::string_view kNotRegularFile = " is not a regular file";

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
  kNoIndex,             // a 6.0 document whose index cannot be read: damaged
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
  // The input begins with the WordPerfect signature (whatever else it
  // holds): with kNotDocument, a WordPerfect file of another kind, such as
  // a graphics file or a printer resource, or one cut inside its header.
  bool wp_signature = false;
  // With kReady: the input ends before the document area begins, so the
  // document has lost its text (a file cut short). The summary may still
  // be there.
  bool text_missing = false;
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

// The line that tells the user why a prepared document cannot be shown, or
// not whole: `name` is the file's name, or the name shown for a piped
// document (`piped`). Empty for a document that is ready and whole.
// kNotDocument gives the line shown before a file is browsed or copied as
// plain text; kInsufficientMemory the line of the stop it causes.
std::string DocumentProblem(const PreparedDocument& doc, std::string_view name, bool piped);

// The line for a document whose rendering stopped early, because a code
// runs beyond the reading window or the pages stopped moving on.
std::string CannotShowPastHere(std::string_view name);

// The line for a document whose file ends inside a code of its text: what
// followed the cut is lost.
std::string EndsInsideText(std::string_view name);

// Opening a file named for viewing or printing. Only a regular file is
// read: a named pipe, a device or a socket could block the program or never
// end, and cannot be positioned as a document must be.
struct OpenedDocumentFile {
  enum class Status {
    kOpened,
    kOpenFailed,  // `error` tells why
    kNotRegular,
  } status = Status::kOpenFailed;
  int error = 0;
  File file;
  std::uint64_t device = 0;  // the opened file's device and inode
  std::uint64_t inode = 0;
};
OpenedDocumentFile OpenDocumentFile(const std::string& name);

// The line for a file OpenDocumentFile did not open.
std::string OpenProblem(const OpenedDocumentFile& opened, std::string_view name);

// The last-write date of an open file, as the summary page shows it.
SummaryDate FileDate(int fd);

}  // namespace wp::quorvel
