// The document summary as a screen page of its own, shown before the first
// page of text: the 6.0 summary packet's fields one per line with their
// names, or the fixed strings of a 5.x summary with their labels, field
// text wrapped to the line width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "formats/byte_stream.h"
#include "formats/file_header.h"
#include "formats/index_area.h"
#include "formats/summary.h"
#include "viewer/render/screen_page.h"

namespace wp {

// The most bytes of a summary packet that are read and shown.
inline constexpr std::size_t kSummaryReadLimit = 20000;

// Identifier of the field that shows the file's own last-write date.
inline constexpr int kSummaryRevisionDate = 39;

// Width of a 6.0 field name on its line; ": " follows.
inline constexpr std::size_t kSummaryNameWidth = 16;

// The document whose summary is shown.
struct SummarySource {
  ByteReader* reader = nullptr;        // the file or the piped stream; not owned
  FileHeader header;                   // as read; a 6.0 document by IsWp6Document
  const PacketIndex* index = nullptr;  // 6.0: the loaded packet index, null when none
  std::uint64_t document_start = 0;    // stream offset of the document (piped input)
  std::uint64_t stream_size = 0;       // bytes the reader holds in all
  SummaryDate file_date;               // the file's last-write date
};

struct SummaryPageLayout {
  int line_width = 75;                                  // wrap width of field text, 10 and more
  int text_rows = 23;                                   // rows of the page that receive text
  std::uint8_t text_attribute = kDefaultTextAttribute;  // the page is cleared in it
};

enum class SummaryPageResult {
  kMade,        // the page holds the summary
  kNoSummary,   // the document has none; the page was not touched
  kReadFailed,  // the reader refused a seek or a read; the page was not touched
};

// Renders the summary of `source` into `page`: clears it, titles it
// "SUMMARY for " and `document_name`, empties its label and writes the
// fields from row 1. The packet is read into `storage` (at most
// kSummaryReadLimit bytes of it are used, and no more than storage holds).
// Nothing is written below `layout.text_rows`; fields that do not fit are
// not shown.
SummaryPageResult RenderSummary(const SummarySource& source, std::string_view document_name,
                                const SummaryPageLayout& layout, std::span<std::uint8_t> storage,
                                ScreenPage& page);

// Year, month and day of a DOS packed date and time (date in the high 16
// bits), as the file's last-write date is given.
SummaryDate DateOfPackedTime(std::uint32_t packed_time);

}  // namespace wp
