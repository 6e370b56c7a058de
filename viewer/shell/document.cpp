#include "viewer/shell/document.h"

#include <array>

namespace wp::quorvel {

PreparedDocument PrepareDocument(ByteReader& reader, std::uint64_t size) {
  PreparedDocument doc;
  std::array<std::uint8_t, kFileHeaderSize> raw{};
  if (!reader.Seek(0)) {
    doc.status = DocumentStatus::kReadFailed;
    doc.error = reader.last_error();
    return doc;
  }
  std::size_t got = 0;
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
  if (ReadFileHeader(ByteSpan(raw.data(), got), doc.header) < kFileHeaderSize ||
      !IsWpDocument(doc.header)) {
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
  doc.status = DocumentStatus::kReady;
  return doc;
}

}  // namespace wp::quorvel
