// Renders synthetic document text or whole synthetic files into screen pages
// and gives the rows back as UTF-8 strings, so that renderer tests compare
// what a reader would see.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytes.h"
#include "formats/file_header.h"
#include "formats/index_area.h"
#include "viewer/render/renderer.h"

namespace wptest {

struct RenderOptions {
  wp::Generation generation = wp::Generation::kWp6;  // RenderStream only
  bool rewrap = true;
  // Default: 75 when rewrapping, 250 when not.
  std::optional<int> line_width;
  int text_rows = 23;
  int screen_columns = 80;
  // Rendering stops after this many pages even when the document goes on.
  int max_pages = 200;
  // Memory for a note or box packet; the renderer's default when not given.
  std::optional<std::size_t> packet_budget;
  // Headers, footers, watermarks and comments shown as marked sections.
  bool show_sections = false;
  // The classic layout: no emphasis, tables as cell lists.
  bool classic = false;
  // Table grids drawn with '+', '-' and '|'.
  bool ascii_rules = false;
};

struct RenderedPage {
  // The page's text rows, trailing blanks removed, empty rows after the last
  // text row dropped.
  std::vector<std::string> rows;
  // By row, the emphasis bits of each cell up to the last marked one, as
  // digits ('0' plain, '1' bold, '2' underline, '4' italic, '8' reverse).
  std::vector<std::string> marks;
  std::string title;
  std::string label;
  wp::RenderStatus status = wp::RenderStatus::kPage;
};

struct RenderedDocument {
  bool started = false;  // StartDocument succeeded
  std::vector<RenderedPage> pages;
  std::vector<std::string> messages;  // non-fatal messages, in order
  // Status of the last page rendered.
  wp::RenderStatus status = wp::RenderStatus::kPage;

  // The rows of every page, one page after the other.
  std::vector<std::string> AllRows() const;
};

// 6.0 text: a space becomes the soft space 0x80 and "\n" the hard return
// 0xCC; every other character stands for its own byte.
wp::Bytes Wp6Text(std::string_view text);

// Renders `stream` as the document area of a file of `options.generation`
// without index or prefix, page after page until the document ends.
RenderedDocument RenderStream(const wp::Bytes& stream, const RenderOptions& options = {});

// Renders a whole file (as Wp6Builder or Wp5Builder make it): the header
// tells the generation and where the document area begins; a 6.0 file's
// index gives the packets of notes and boxes.
RenderedDocument RenderFile(const wp::Bytes& file, const RenderOptions& options = {});

// Renders whole files one after the other with one Renderer, as the viewer
// renders the documents of a run (a file named twice stands for starting
// it again): what the renderer keeps from document to document shows.
std::vector<RenderedDocument> RenderInOneRun(const std::vector<wp::Bytes>& files,
                                             const RenderOptions& options = {});

// Renders the document that `source` describes, read through `reader`.
RenderedDocument RenderSource(wp::ByteReader& reader, const wp::DocumentSource& source,
                              const RenderOptions& options = {});

// The packet index of the 6.0 document with `header`, read through `reader`
// (whose offsets count from the document's start) as the viewer reads it:
// an extension skipped, the entries counted. Nothing when it does not read.
std::optional<wp::PacketIndex> ReadViewerIndex(wp::ByteReader& reader,
                                               const wp::FileHeader& header);

// The settings RenderStream and RenderFile use for `options` (small pages
// allowed: rows are not held to a real screen's 25).
wp::RenderSettings HarnessSettings(const RenderOptions& options);

}  // namespace wptest
