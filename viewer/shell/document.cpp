/*
 * Opens a document file, works out from its header what it is, and turns the result into the
 * sources and messages the viewer needs. OpenDocumentFile yields an open regular file or a reason
 * for failure; PrepareDocument reads the header, index and summary through a ByteReader into a
 * PreparedDocument. From a ready one, SummarySourceOf and TextSourceOf build sources that point
 * into the document and the reader, so both must stay alive and in place. DocumentProblem and
 * OpenProblem word the failures.
 */
#include "viewer/shell/document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

#include "runtime/file_system.h"

namespace wp::quorvel {

// pread takes the offset as an argument and leaves the descriptor's own position alone. A call
// interrupted by a signal is repeated. An offset that off_t cannot hold counts as past the end and
// gives 0, as at the end of a file.
std::ptrdiff_t PositionedReader::ReadAt(std::span<std::uint8_t> buffer, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
  for (;;) {
    const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) {
      error_ = errno;
      return -1;
    }
  }
}

std::ptrdiff_t PositionedReader::Read(std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return 0;
  // A request larger than the block goes straight into the caller's buffer; the block kept from
  // earlier reads stays valid.
  if (buffer.size() > kBlockSize) {
    const std::ptrdiff_t got = ReadAt(buffer, position_);
    if (got > 0) position_ += static_cast<std::uint64_t>(got);
    return got;
  }
  // The test uses kBlockSize and not block_length_, so a short block also answers for the range
  // behind its last byte, and reads at the end of the file need no further system call.
  const bool inside = block_valid_ && position_ >= block_offset_ &&
                      position_ + buffer.size() <= block_offset_ + kBlockSize;
  if (!inside) {
    const std::ptrdiff_t got = ReadAt(block_, position_);
    if (got < 0) return got;
    block_offset_ = position_;
    block_length_ = static_cast<std::size_t>(got);
    block_valid_ = true;
  }
  // A block read short has met the end of the file.
  const std::size_t from = static_cast<std::size_t>(position_ - block_offset_);
  // If the block at offset 0 got 100 bytes, a read of 20 at position 90 gives 10, and the next one
  // gives 0 for the end.
  const std::size_t n = from >= block_length_ ? 0 : std::min(buffer.size(), block_length_ - from);
  std::memcpy(buffer.data(), block_.data() + from, n);
  position_ += n;
  return static_cast<std::ptrdiff_t>(n);
}

// The checks run from the header outwards, and the first that fails sets the status and returns.
// Fields filled by later steps then keep their defaults, so callers should look at the status
// first.
PreparedDocument PrepareDocument(ByteReader& reader, std::uint64_t size) {
  PreparedDocument doc;
  std::array<std::uint8_t, kFileHeaderSize> raw{};
  if (!reader.Seek(0)) {
    doc.status = DocumentStatus::kReadFailed;
    doc.error = reader.last_error();
    return doc;
  }
  std::size_t got = 0;
  // Read may return less than asked for, so it is repeated until the header is full or the file
  // ends. A short header is not a read failure; it becomes kNotDocument below.
  while (got < raw.size()) {
    const std::ptrdiff_t n = reader.Read(std::span(raw).subspan(got));
    if (n < 0) {
      doc.status = DocumentStatus::kReadFailed;
      doc.error = reader.last_error();
      return doc;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  const std::size_t header_bytes = ReadFileHeader(ByteSpan(raw.data(), got), doc.header);
  // The fields beyond the bytes read stay zero.
  doc.wp_signature = HasWpSignature(doc.header);
  if (header_bytes < kFileHeaderSize || !IsWpDocument(doc.header)) {
    doc.status = DocumentStatus::kNotDocument;
    return doc;
  }
  if (IsPasswordProtected(doc.header)) {
    doc.status = DocumentStatus::kPasswordProtected;
    return doc;
  }
  doc.text_start = doc.header.document_area_offset;
  doc.wp6 = IsWp6Document(doc.header);
  if (doc.wp6) {
    IndexReadResult read =
        ReadPacketIndex(reader, doc.header, ExtensionMode::kSkip, ReadStyle::kCounted);
    switch (read.status) {
      case IndexStatus::kOk:
        break;
      case IndexStatus::kInsufficientMemory:
        doc.status = DocumentStatus::kInsufficientMemory;
        return doc;
      case IndexStatus::kReadFailed:
        doc.status = DocumentStatus::kReadFailed;
        doc.error = reader.last_error();
        return doc;
      case IndexStatus::kNoIndex:
      case IndexStatus::kTruncated:
        doc.status = DocumentStatus::kNoIndex;
        return doc;
    }
    doc.index = std::move(read.index);
    // A document without a summary packet is still fine; summary6 just keeps its default. The
    // number comes from the same index, so its entry can be dereferenced.
    if (const auto number = FindPacket(doc.index, kPacketSummary)) {
      doc.summary6 = *PacketEntry(doc.index, *number);
    }
  } else if (doc.header.document_area_offset > kWp5NoIndexLimit) {
    const Wp5SummaryLookup lookup = FindWp5Summary(reader, doc.header, size);
    if (lookup.status == Wp5SummaryStatus::kReadError) {
      doc.status = DocumentStatus::kReadFailed;
      doc.error = lookup.error;
      return doc;
    }
    if (lookup.status == Wp5SummaryStatus::kFound) doc.summary5 = lookup;
  }
  // The status stays kReady even so, and DocumentProblem reports it. With a size of 1000, a text
  // start of 1200 is missing, while 1000 is merely an empty text.
  doc.text_missing = doc.text_start > size;
  doc.status = DocumentStatus::kReady;
  return doc;
}

// An empty string means that there is nothing to report. The kNotWpDocument and kPasswordProtected
// texts follow the name directly, without the ": " added elsewhere, and the piped password message
// replaces the whole line, name included.
std::string DocumentProblem(const PreparedDocument& doc, std::string_view name, bool piped) {
  std::string line(name);
  switch (doc.status) {
    case DocumentStatus::kReady:
      if (!doc.text_missing) return {};
      line += ": damaged document, the file ends before its text begins";
      return line;
    case DocumentStatus::kNotDocument:
      line += kNotWpDocument;
      return line;
    case DocumentStatus::kPasswordProtected:
      if (piped) return std::string(kPipedPasswordProtected);
      line += kPasswordProtected;
      return line;
    case DocumentStatus::kNoIndex:
      line += ": damaged document, its packet index cannot be read";
      return line;
    case DocumentStatus::kInsufficientMemory:
      line += ": ";
      line += kInsufficientMemoryLine;
      return line;
    case DocumentStatus::kReadFailed:
      line += ": ";
      line += std::strerror(doc.error);
      return line;
  }
  return line;
}

std::string EndsInsideText(std::string_view name) {
  std::string line(name);
  line += ": the file ends inside its text";
  return line;
}

std::string CannotShowPastHere(std::string_view name) {
  std::string line(name);
  line += " cannot be shown past this point: a code runs beyond the reading window";
  return line;
}

OpenedDocumentFile OpenDocumentFile(const std::string& name) {
  OpenedDocumentFile opened;
  struct stat st {};
  if (!OpenForReadingWithRetry(name, opened.file, &st)) {
    // errno has to be saved at once, before another call can change it; OpenProblem turns it into
    // text.
    opened.error = errno;
    return opened;
  }
  if (!S_ISREG(st.st_mode)) {
    opened.file = File();
    opened.status = OpenedDocumentFile::Status::kNotRegular;
    return opened;
  }
  // Device and inode together identify the file whatever name it was opened by.
  opened.device = static_cast<std::uint64_t>(st.st_dev);
  opened.inode = static_cast<std::uint64_t>(st.st_ino);
  opened.status = OpenedDocumentFile::Status::kOpened;
  return opened;
}

std::string OpenProblem(const OpenedDocumentFile& opened, std::string_view name) {
  std::string line(name);
  if (opened.status == OpenedDocumentFile::Status::kNotRegular) {
    line += kNotRegularFile;
  } else {
    line += ": ";
    line += std::strerror(opened.error);
  }
  return line;
}

// The result borrows `reader` and, for WP6, the index inside `doc`. A null index marks a document
// of the other generation.
SummarySource SummarySourceOf(const PreparedDocument& doc, ByteReader& reader,
                              std::uint64_t document_start, std::uint64_t stream_size,
                              const SummaryDate& file_date) {
  SummarySource summary;
  summary.reader = &reader;
  summary.header = doc.header;
  summary.index = doc.wp6 ? &doc.index : nullptr;
  summary.document_start = document_start;
  summary.stream_size = stream_size;
  summary.file_date = file_date;
  return summary;
}

DocumentSource TextSourceOf(const PreparedDocument& doc, ByteReader& reader,
                            std::uint64_t document_start, bool piped) {
  DocumentSource text;
  text.reader = &reader;
  text.generation = doc.wp6 ? Generation::kWp6 : Generation::kWp5;
  // doc.text_start counts from the start of the document, this one from the start of the stream: a
  // document at 512 with its text at 1200 gives 1712.
  text.text_start = document_start + doc.text_start;
  text.document_start = document_start;
  text.piped = piped;
  text.index = doc.wp6 ? &doc.index : nullptr;
  return text;
}

SummaryDate FileDate(int fd) {
  struct stat st {};
  // If fstat fails, time 0 is used and no error is reported.
  const std::int64_t seconds = ::fstat(fd, &st) == 0 ? st.st_mtime : 0;
  return DateOfPackedTime(PackDosTime(seconds));
}

}  // namespace wp::quorvel
