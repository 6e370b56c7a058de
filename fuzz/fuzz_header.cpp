// The 16-byte file header: reading, the tests made on it, and encoding back.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formats/file_header.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const wp::ByteSpan bytes(data, size);
  wp::FileHeader header;
  const std::size_t got = wp::ReadFileHeader(bytes, header);
  FUZZ_CHECK(got == std::min(size, wp::kFileHeaderSize));

  // The encoded header gives back the bytes read, and zeros past them.
  const auto encoded = wp::EncodeFileHeader(header);
  for (std::size_t i = 0; i < wp::kFileHeaderSize; ++i) {
    FUZZ_CHECK(encoded[i] == (i < got ? data[i] : 0));
  }
  wp::FileHeader again;
  FUZZ_CHECK(wp::ReadFileHeader(encoded, again) == wp::kFileHeaderSize);
  FUZZ_CHECK(wp::EncodeFileHeader(again) == encoded);

  // A 6.0 document is a document with the signature.
  if (wp::IsWp6Document(header)) {
    FUZZ_CHECK(wp::IsWpDocument(header) && wp::HasWpSignature(header));
    FUZZ_CHECK(header.major_version == wp::kMajorVersionWp6);
  }
  FUZZ_CHECK(wp::IsPasswordProtected(header) == (header.encryption_key != 0));

  // The index area never starts inside the file header.
  const wp::IndexAreaPosition start = wp::IndexAreaStart(header);
  FUZZ_CHECK(start.offset >= wp::kFileHeaderSize);
  FUZZ_CHECK(start.stored_value_used == (start.offset == header.index_area_offset));
  return 0;
}
