#include "formats/file_header.h"

#include <algorithm>

namespace wp {

std::size_t ReadFileHeader(ByteSpan bytes, FileHeader& header) {
  std::array<std::uint8_t, kFileHeaderSize> raw{};
  const std::size_t got = std::min(bytes.size(), kFileHeaderSize);
  std::copy_n(bytes.begin(), got, raw.begin());
  const ByteSpan b(raw);
  header.signature = {raw[0], raw[1], raw[2], raw[3]};
  header.document_area_offset = GetLe32(b, 4);
  header.product_type = raw[8];
  header.file_type = raw[9];
  header.major_version = raw[10];
  header.minor_version = raw[11];
  header.encryption_key = GetLe16(b, 12);
  header.index_area_offset = GetLe16(b, 14);
  return got;
}

std::array<std::uint8_t, kFileHeaderSize> EncodeFileHeader(const FileHeader& header) {
  std::array<std::uint8_t, kFileHeaderSize> raw{};
  std::copy(header.signature.begin(), header.signature.end(), raw.begin());
  PutLe32(raw, 4, header.document_area_offset);
  raw[8] = header.product_type;
  raw[9] = header.file_type;
  raw[10] = header.major_version;
  raw[11] = header.minor_version;
  PutLe16(raw, 12, header.encryption_key);
  PutLe16(raw, 14, header.index_area_offset);
  return raw;
}

bool HasWpSignature(const FileHeader& header) {
  return header.signature == std::array<std::uint8_t, 4>{0xFF, 'W', 'P', 'C'};
}

bool IsWpDocument(const FileHeader& header) {
  return header.product_type == kProductWordPerfect && header.file_type == kFileTypeDocument;
}

bool IsWp6Document(const FileHeader& header) {
  return HasWpSignature(header) && IsWpDocument(header) && header.major_version == kMajorVersionWp6;
}

bool IsPasswordProtected(const FileHeader& header) {
  return header.encryption_key != 0;
}

WpVersion NameVersion(const FileHeader& header) {
  switch (header.major_version) {
    case kMajorVersionWp5:
      return {WpGeneration::kWp5, header.minor_version == 0 ? "5.0" : "5.1"};
    case kMajorVersionWp6:
      return {WpGeneration::kWp6, header.minor_version == 0 ? "6.0" : "6.1+"};
    default:
      return {};
  }
}

IndexAreaPosition IndexAreaStart(const FileHeader& header) {
  if (header.index_area_offset >= kFileHeaderSize) return {header.index_area_offset, true};
  return {static_cast<std::uint32_t>(kFileHeaderSize), false};
}

}  // namespace wp
