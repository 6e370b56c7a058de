// The viewer's summary page over a whole 5.x or 6.0 file, alone or after
// other bytes of a stream. Input: the text rows less one (low 6 bits), the
// line width less 10, a 16-bit storage size, the packed file date (32
// bits), how many of the following bytes stand before the document (modulo
// 32), then the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/file_header.h"
#include "formats/index_area.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/render_harness.h"
#include "viewer/render/summary_page.h"

namespace {

constexpr char32_t kUntouched = U'#';

// Renders the summary of the document that begins `lead` bytes into
// `stream` into a page marked beforehand, and checks what was written.
struct Rendered {
  wp::SummaryPageResult result;
  std::vector<std::u32string> rows;
};

Rendered Render(wp::ByteSpan stream, std::size_t lead, const wp::SummaryPageLayout& layout,
                std::size_t storage_size, std::uint32_t packed_time) {
  std::vector<std::uint8_t> storage(storage_size);
  wp::SummarySource source;
  wpfuzz::CountingReader reader(stream);
  source.reader = &reader;
  wp::ReadFileHeader(stream.subspan(lead), source.header);
  source.document_start = lead;
  source.stream_size = stream.size();
  source.file_date = wp::DateOfPackedTime(packed_time);
  wp::PacketIndex index;
  if (wp::IsWp6Document(source.header)) {
    // Offsets of the index count from the document's start.
    wp::MemoryReader document(stream.subspan(lead));
    if (auto read = wptest::ReadViewerIndex(document, source.header)) {
      index = std::move(*read);
      source.index = &index;
    }
  }

  // The page is taller and wider than the text: rows and columns outside
  // the text must stay as they were.
  const int width = std::min(layout.line_width + 6, wp::kMaxPageWidth);
  wp::ScreenPage page(std::min(layout.text_rows + 2, wp::kMaxScreenRows), width);
  const std::u32string marks(static_cast<std::size_t>(width), kUntouched);
  for (int row = 1; row <= page.rows();) wp::WriteRow(page, marks, row);

  Rendered out;
  out.result = wp::RenderSummary(source, "FUZZ.WPD", layout, storage, page);
  FUZZ_CHECK(out.result != wp::SummaryPageResult::kReadFailed);
  for (int row = 1; row <= page.rows(); ++row) out.rows.emplace_back(wp::ReadRow(page, row));
  if (out.result == wp::SummaryPageResult::kNoSummary) {
    for (const std::u32string& row : out.rows) FUZZ_CHECK(row == marks);
    return out;
  }
  FUZZ_CHECK(page.title().rfind("SUMMARY for ", 0) == 0);
  FUZZ_CHECK(page.label().empty());
  // The page is cleared, and nothing is written below the text rows.
  for (int row = layout.text_rows + 1; row <= page.rows(); ++row) {
    for (int column = 1; column <= page.width(); ++column) {
      FUZZ_CHECK(page.Char(row, column) == U' ');
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  const wp::ByteSpan head(data, 9);
  wp::SummaryPageLayout layout;
  layout.text_rows = 1 + (data[0] & 63);
  layout.line_width = 10 + data[1] % 245;
  const std::size_t storage_size = std::size_t{wp::GetLe16(head, 2)} + 1;
  const std::uint32_t packed_time = wp::GetLe32(head, 4);
  const wp::ByteSpan stream(data + 9, size - 9);
  const std::size_t lead = data[8] % 32;
  if (lead > stream.size()) return 0;

  const Rendered in_stream = Render(stream, lead, layout, storage_size, packed_time);
  // A document after other bytes of a stream shows the summary it shows
  // in a file of its own.
  const Rendered alone = Render(stream.subspan(lead), 0, layout, storage_size, packed_time);
  FUZZ_CHECK(in_stream.result == alone.result);
  FUZZ_CHECK(in_stream.rows == alone.rows);
  return 0;
}
