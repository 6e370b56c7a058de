// The 16-byte header that opens every WordPerfect 5.x and 6.0 file, and the
// small tests the programs make on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/bytes.h"

namespace wp {

inline constexpr std::size_t kFileHeaderSize = 16;
inline constexpr std::uint8_t kProductWordPerfect = 1;
inline constexpr std::uint8_t kFileTypeDocument = 10;
inline constexpr std::uint8_t kFileTypeSetup = 17;
inline constexpr std::uint8_t kFileTypeMacroNoSource = 72;
inline constexpr std::uint8_t kMajorVersionWp5 = 0;
inline constexpr std::uint8_t kMajorVersionWp6 = 2;

struct FileHeader {
  std::array<std::uint8_t, 4> signature{};
  std::uint32_t document_area_offset = 0;
  std::uint8_t product_type = 0;
  std::uint8_t file_type = 0;
  std::uint8_t major_version = 0;
  std::uint8_t minor_version = 0;
  std::uint16_t encryption_key = 0;
  std::uint16_t index_area_offset = 0;
};

// Fills `header` from the first bytes of `bytes` (up to 16) and returns how
// many were available. Fewer than 16 means the file is not of any kind the
// programs accept; the fields past the available bytes stay zero.
std::size_t ReadFileHeader(ByteSpan bytes, FileHeader& header);

// The 16 header bytes, as written back by the rewriting tools.
std::array<std::uint8_t, kFileHeaderSize> EncodeFileHeader(const FileHeader& header);

bool HasWpSignature(const FileHeader& header);
// Product type 1 and file type 10; the signature is not looked at.
bool IsWpDocument(const FileHeader& header);
// Signature, product type 1, file type 10 and major version 2.
bool IsWp6Document(const FileHeader& header);
bool IsPasswordProtected(const FileHeader& header);

// Which WordPerfect wrote a file, named from its header alone. 5.0 writes
// major 0 minor 0, 5.1 major 0 with a higher minor; 6.0 writes major 2
// minor 0, and 6.1, 7, 8 and the X versions all write major 2 with a minor
// above 0, so they share one label. Every program asks here rather than
// comparing version bytes itself.
enum class WpGeneration : std::uint8_t { kUnknown, kWp5, kWp6 };
struct WpVersion {
  WpGeneration generation = WpGeneration::kUnknown;
  std::string_view label;  // "5.0", "5.1", "6.0", "6.1+"; empty when unknown
};
WpVersion NameVersion(const FileHeader& header);

struct IndexAreaPosition {
  std::uint32_t offset = 16;       // where the 6.0 index header stands
  bool stored_value_used = false;  // the header's own value was 16 or more
};
IndexAreaPosition IndexAreaStart(const FileHeader& header);

}  // namespace wp
