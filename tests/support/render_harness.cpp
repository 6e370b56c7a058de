#include "tests/support/render_harness.h"

#include "formats/byte_stream.h"
#include "formats/file_header.h"
#include "formats/index_area.h"

namespace wptest {
namespace {

class CollectingSink : public wp::MessageSink {
 public:
  explicit CollectingSink(std::vector<std::string>& messages) : messages_(&messages) {}
  void Message(std::string_view text, bool /*pause*/) override { messages_->emplace_back(text); }
  void CollectInto(std::vector<std::string>& messages) { messages_ = &messages; }

 private:
  std::vector<std::string>* messages_;
};

RenderedPage ReadPage(const wp::ScreenPage& page, int text_rows, wp::RenderStatus status) {
  RenderedPage out;
  out.title = page.title();
  out.label = page.label();
  out.status = status;
  for (int row = 1; row <= page.rows(); ++row) {
    std::string text;
    wp::AppendRowUtf8(page, row, text);
    // Rows below the text rows must stay blank; show them if they are not.
    if (row > text_rows && text.empty()) continue;
    out.rows.push_back(std::move(text));
    std::string marks;
    for (int column = 1; column <= page.width(); ++column) {
      marks.push_back(static_cast<char>('0' + page.Emphasis(row, column)));
    }
    while (!marks.empty() && marks.back() == '0') marks.pop_back();
    out.marks.push_back(std::move(marks));
  }
  while (!out.rows.empty() && out.rows.back().empty()) out.rows.pop_back();
  out.marks.resize(out.rows.size());
  return out;
}

// Renders the document of `base` through `renderer` page after page.
void RenderWith(wp::Renderer& renderer, wp::ByteReader& reader, const wp::DocumentSource& base,
                const RenderOptions& options, RenderedDocument& document) {
  const wp::RenderSettings& settings = renderer.settings();
  wp::DocumentSource source = base;
  source.reader = &reader;
  document.started = renderer.StartDocument(source);
  if (!document.started) return;
  wp::ScreenPage page(settings.screen_rows, settings.page_width);
  for (int n = 0; n < options.max_pages; ++n) {
    document.status = renderer.RenderPage(page, "TEST.WPD");
    document.pages.push_back(ReadPage(page, settings.text_rows, document.status));
    if (document.status != wp::RenderStatus::kPage) break;
  }
}

// A whole synthetic file as the renderer reads it: the header tells the
// generation and the document area, a 6.0 index the packets.
struct FileSource {
  explicit FileSource(const wp::Bytes& file) : reader(file) {}
  wp::MemoryReader reader;
  wp::DocumentSource source;
  wp::PacketIndex index;
};

bool OpenFile(const wp::Bytes& file, FileSource& open) {
  wp::FileHeader header;
  if (wp::ReadFileHeader(file, header) < wp::kFileHeaderSize) return false;
  open.source.text_start = header.document_area_offset;
  open.source.generation = wp::IsWp6Document(header) ? wp::Generation::kWp6 : wp::Generation::kWp5;
  if (open.source.generation == wp::Generation::kWp6) {
    if (auto index = ReadViewerIndex(open.reader, header)) {
      open.index = std::move(*index);
      open.source.index = &open.index;
    }
  }
  return true;
}

void Configure(wp::Renderer& renderer, const RenderOptions& options) {
  renderer.Configure(HarnessSettings(options));
  if (options.packet_budget) renderer.notes.packet_budget = *options.packet_budget;
}

}  // namespace

RenderedDocument RenderSource(wp::ByteReader& reader, const wp::DocumentSource& base,
                              const RenderOptions& options) {
  RenderedDocument document;
  CollectingSink sink(document.messages);
  wp::Renderer renderer(sink);
  Configure(renderer, options);
  RenderWith(renderer, reader, base, options, document);
  return document;
}

std::vector<RenderedDocument> RenderInOneRun(const std::vector<wp::Bytes>& files,
                                             const RenderOptions& options) {
  std::vector<RenderedDocument> documents(files.size());
  std::vector<std::string> unused;
  CollectingSink sink(unused);
  wp::Renderer renderer(sink);
  Configure(renderer, options);
  for (std::size_t k = 0; k < files.size(); ++k) {
    sink.CollectInto(documents[k].messages);
    FileSource open(files[k]);
    if (OpenFile(files[k], open))
      RenderWith(renderer, open.reader, open.source, options, documents[k]);
  }
  return documents;
}

wp::Bytes Wp6Text(std::string_view text) {
  wp::Bytes out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == ' ') {
      out.push_back(0x80);
    } else if (c == '\n') {
      out.push_back(0xCC);
    } else {
      out.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

std::vector<std::string> RenderedDocument::AllRows() const {
  std::vector<std::string> rows;
  for (const RenderedPage& page : pages)
    rows.insert(rows.end(), page.rows.begin(), page.rows.end());
  return rows;
}

std::optional<wp::PacketIndex> ReadViewerIndex(wp::ByteReader& reader,
                                               const wp::FileHeader& header) {
  if (!reader.Seek(wp::kFileHeaderSize)) return std::nullopt;
  wp::IndexReadResult read =
      wp::ReadPacketIndex(reader, header, wp::ExtensionMode::kSkip, wp::ReadStyle::kCounted);
  if (read.status != wp::IndexStatus::kOk) return std::nullopt;
  return std::move(read.index);
}

wp::RenderSettings HarnessSettings(const RenderOptions& options) {
  wp::RenderSettings settings;
  settings.rewrap = options.rewrap;
  settings.text_rows = options.text_rows;
  settings.screen_rows = options.text_rows + 2;
  settings.screen_columns = options.screen_columns;
  settings.page_width = options.rewrap ? options.screen_columns : wp::kUnwrappedPageWidth;
  settings.line_width =
      options.line_width.value_or(options.rewrap ? wp::kDefaultLineWidth : wp::kUnwrappedLineWidth);
  settings.show_sections = options.show_sections;
  settings.classic = options.classic;
  settings.ascii_rules = options.ascii_rules;
  return settings;
}

RenderedDocument RenderStream(const wp::Bytes& stream, const RenderOptions& options) {
  wp::MemoryReader reader(stream);
  wp::DocumentSource source;
  source.generation = options.generation;
  return RenderSource(reader, source, options);
}

RenderedDocument RenderFile(const wp::Bytes& file, const RenderOptions& options) {
  FileSource open(file);
  if (!OpenFile(file, open)) return {};
  return RenderSource(open.reader, open.source, options);
}

}  // namespace wptest
