// The 5.x prefix: the block chain searched for the summary packet, in a file
// of its own and as a document that follows other bytes in a stream. Input:
// one byte giving how many of the following bytes stand before the
// document, then those bytes and the document.
#include <cstddef>
#include <cstdint>

#include "formats/wp5_prefix.h"
#include "fuzz/fuzz_check.h"

namespace {

wp::Wp5SummaryLookup Find(wp::ByteSpan stream, std::size_t document_start) {
  wp::FileHeader header;
  wp::ReadFileHeader(stream.subspan(document_start), header);
  wpfuzz::CountingReader reader(stream);
  const wp::Wp5SummaryLookup found =
      wp::FindWp5Summary(reader, header, stream.size(), document_start);
  FUZZ_CHECK(found.status != wp::Wp5SummaryStatus::kReadError);
  // Every block is read once at most: no more reads than distinct offsets.
  FUZZ_CHECK(reader.reads() <= stream.size() / 1 + 1);
  FUZZ_CHECK(reader.delivered() <= reader.reads() * wp::kWp5IndexBlockSize);
  if (found.status == wp::Wp5SummaryStatus::kFound) {
    FUZZ_CHECK(document_start + std::uint64_t{found.offset} + found.length <= stream.size());
  }
  if (header.document_area_offset <= wp::kWp5NoIndexLimit) {
    FUZZ_CHECK(found.status == wp::Wp5SummaryStatus::kNone && reader.reads() == 0);
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const wp::ByteSpan stream(data + 1, size - 1);
  const std::size_t lead = data[0] % 64;
  if (lead > stream.size()) return 0;

  const wp::Wp5SummaryLookup in_stream = Find(stream, lead);
  const wp::Wp5SummaryLookup alone = Find(stream.subspan(lead), 0);
  // Offsets count from the document's start wherever it stands.
  FUZZ_CHECK(in_stream.status == alone.status);
  FUZZ_CHECK(in_stream.offset == alone.offset && in_stream.length == alone.length);
  return 0;
}
