// What fuzz_render_wp6 and fuzz_render_wp5 share: one whole file rendered
// page after page, as the viewer renders it, with the checks made on every
// page. Input: three control bytes, then the file. Control byte 0: bit 0 keeps
// lines as stored (no rewrapping), bit 1 reads the file as piped input,
// bits 2-7 the screen rows beyond 25; byte 1: the line width (10 and more)
// and the screen columns (the line width plus the low 4 bits); byte 2: how
// many times the document area is repeated after the file (up to 64 KiB in
// all). The settings are made as the viewer makes them, for a screen of 25
// rows or more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/file_header.h"
#include "formats/index_area.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/render_harness.h"
#include "viewer/render/renderer.h"
#include "viewer/render/screen_page.h"

namespace wpfuzz {

class CountingSink : public wp::MessageSink {
 public:
  void Message(std::string_view text, bool /*pause*/) override {
    FUZZ_CHECK(!text.empty());
    ++count;
  }
  std::uint64_t count = 0;
};

// Pages a document may fill per byte read: a generous bound that only a
// document that never ends breaks (each page takes at least one row, and
// one item fills only a few rows).
inline constexpr std::uint64_t kPagesPerByte = 16;
inline constexpr std::uint64_t kPagesPerDocument = 1024;
inline constexpr std::size_t kLongestFile = 1u << 16;

inline void CheckPage(const wp::ScreenPage& page, const wp::RenderSettings& settings) {
  // Nothing is written below the text rows.
  for (int row = settings.text_rows + 1; row <= page.rows(); ++row) {
    for (int column = 1; column <= page.width(); ++column) {
      FUZZ_CHECK(page.Char(row, column) == U' ');
      FUZZ_CHECK(page.Attribute(row, column) == settings.text_attribute);
    }
  }
  FUZZ_CHECK(page.title().rfind("File: ", 0) == 0);
  FUZZ_CHECK(page.title().size() <= 4 * wp::kPageTitleLength);
  FUZZ_CHECK(page.label().size() <= 4 * wp::kPageLabelLength);
}

inline void RenderWholeFile(const std::uint8_t* data, std::size_t size, wp::Generation generation) {
  if (size < 3) return;
  const std::uint8_t control = data[0];
  const wp::ByteSpan given(data + 3, size - 3);
  wp::FileHeader header;
  wp::ReadFileHeader(given, header);
  // The document area repeated, so that small inputs still reach refills of
  // the reading window.
  std::vector<std::uint8_t> bytes(given.begin(), given.end());
  if (header.document_area_offset < given.size()) {
    const wp::ByteSpan text = given.subspan(header.document_area_offset);
    for (int n = 0; n < data[2] && bytes.size() + text.size() <= kLongestFile; ++n) {
      bytes.insert(bytes.end(), text.begin(), text.end());
    }
  }
  const wp::ByteSpan file(bytes);

  const int line_width = wp::kMinLineWidth + data[1] / 16 * 16;
  const wp::RenderSettings settings =
      wp::MakeRenderSettings(wp::kMinScreenRows + (control >> 2), line_width + (data[1] & 0x0F),
                             (control & 1) == 0, line_width);

  CountingReader reader(file);
  wp::DocumentSource source;
  source.reader = &reader;
  source.generation = generation;
  source.text_start = header.document_area_offset;
  source.piped = (control & 2) != 0;
  wp::PacketIndex index;
  if (generation == wp::Generation::kWp6) {
    if (auto read = wptest::ReadViewerIndex(reader, header)) {
      index = std::move(*read);
      source.index = &index;
    }
  }

  CountingSink sink;
  wp::Renderer renderer(sink);
  renderer.Configure(settings);
  wp::ScreenPage page(settings.screen_rows, settings.page_width, settings.text_attribute);
  // Renders the document from its start to its end; gives a digest of what
  // the pages showed.
  auto render = [&] {
    FUZZ_CHECK(renderer.StartDocument(source));
    const std::uint64_t delivered_before = reader.delivered();
    std::uint64_t digest = 14695981039346656037u;
    auto mix = [&digest](std::uint64_t value) { digest = (digest ^ value) * 1099511628211u; };
    for (std::uint64_t pages = 1;; ++pages) {
      const wp::RenderStatus status = renderer.RenderPage(page, "FUZZ.WPD");
      CheckPage(page, renderer.settings());
      FUZZ_CHECK(status != wp::RenderStatus::kReadFailed);
      mix(static_cast<std::uint64_t>(status));
      for (int row = 1; row <= page.rows(); ++row) {
        for (const char32_t c : wp::ReadRow(page, row)) mix(c);
      }
      for (const char c : page.label()) mix(static_cast<unsigned char>(c));
      if (status != wp::RenderStatus::kPage) {
        FUZZ_CHECK((status == wp::RenderStatus::kDocumentEnded) == renderer.EndReached());
        break;
      }
      // A document rendered page after page comes to its end.
      FUZZ_CHECK(pages <=
                 kPagesPerDocument + kPagesPerByte * (reader.delivered() - delivered_before));
    }
    return digest;
  };
  // What follows the run from document to document on purpose: the table
  // counters, a pending centred line, the 5.x column state and box kind.
  const wp::TableState table = renderer.table;
  const bool centre_next_line = renderer.centre_next_line;
  const wp::Wp5State wp5 = renderer.wp5;
  const std::uint64_t first = render();
  // Starting again (the viewer's Home key) from the same carried state shows
  // the same pages: nothing else of the first rendering is left behind.
  renderer.table = table;
  renderer.centre_next_line = centre_next_line;
  renderer.wp5.column_type = wp5.column_type;
  renderer.wp5.column_count = wp5.column_count;
  renderer.wp5.column_mode = wp5.column_mode;
  renderer.wp5.column_number = wp5.column_number;
  renderer.wp5.box_type = wp5.box_type;
  FUZZ_CHECK(render() == first);
}

}  // namespace wpfuzz
