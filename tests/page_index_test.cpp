// The page index without a terminal: documents rendered forward with the
// start of every page recorded, then each page rendered again from the
// index and compared with its first rendering; and the index's size.
#include "viewer/shell/page_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/file_header.h"
#include "tests/support/note_box_builder.h"
#include "tests/support/render_harness.h"
#include "tests/support/wp_builder.h"

namespace wp::quorvel {
namespace {

using wptest::Wp6Text;

class NoMessages : public MessageSink {
 public:
  void Message(std::string_view, bool) override {}
};

// The page's rows as text, each with the columns it takes.
std::vector<std::string> Rows(const ScreenPage& page) {
  std::vector<std::string> rows;
  for (int r = 1; r <= page.rows(); ++r) {
    std::string text;
    AppendRowUtf8(page, r, text);
    const std::u32string_view cells = ReadRow(page, r);
    const std::size_t columns = cells.find_last_not_of(U' ') + 1;
    rows.push_back(std::move(text) + " (" + std::to_string(columns) + ")");
  }
  rows.push_back(page.label());
  return rows;
}

// A file opened for rendering, the renderer started on its text.
struct Opened {
  explicit Opened(const Bytes& file) : reader(file) {
    FileHeader header;
    EXPECT_EQ(ReadFileHeader(file, header), kFileHeaderSize);
    source.reader = &reader;
    source.text_start = header.document_area_offset;
    source.generation = IsWp6Document(header) ? Generation::kWp6 : Generation::kWp5;
    if (source.generation == Generation::kWp6) {
      if (auto read = wptest::ReadViewerIndex(reader, header)) {
        index = std::move(*read);
        source.index = &index;
      }
    }
  }
  MemoryReader reader;
  DocumentSource source;
  PacketIndex index;
};

// Renders `file` to its end recording every page start; the pages' rows.
std::vector<std::vector<std::string>> RenderForward(Renderer& renderer, PageIndex& index,
                                                    Opened& opened) {
  std::vector<std::vector<std::string>> pages;
  EXPECT_TRUE(renderer.StartDocument(opened.source));
  ScreenPage page(25, 80);
  for (;;) {
    index.Record(renderer);
    const RenderStatus status = renderer.RenderPage(page, "DOC");
    pages.push_back(Rows(page));
    if (status != RenderStatus::kPage || pages.size() > 2000) break;
  }
  index.MarkComplete();
  return pages;
}

// Paragraphs long enough that most pages begin with the end of a line
// wrapped at the foot of the page before, some with a hanging indent.
Bytes WrappedParagraphs(int paragraphs) {
  std::string text;
  for (int p = 1; p <= paragraphs; ++p) {
    for (int w = 0; w < 40; ++w) text += "word" + std::to_string(p) + "x" + std::to_string(w) + " ";
    text += "\n";
  }
  wptest::Wp6Builder doc;
  doc.Document(Wp6Text(text));
  return doc.Build();
}

// 5.x paragraphs with a footnote in every one, so that pages begin inside
// notes, whose end marks the renderer plants in its window.
Bytes Wp5WithNotes(int paragraphs) {
  Bytes body;
  for (int p = 1; p <= paragraphs; ++p) {
    std::string text;
    for (int w = 0; w < 30; ++w) text += "term" + std::to_string(p) + "y" + std::to_string(w) + " ";
    const Bytes words = wptest::ToBytes(text);
    body.insert(body.end(), words.begin(), words.end());
    std::string note_text;
    for (int w = 0; w < 25; ++w) note_text += "note" + std::to_string(w) + " ";
    const Bytes note = wptest::Wp5Note(0, wptest::ToBytes(note_text));
    body.insert(body.end(), note.begin(), note.end());
    body.push_back(0x0A);
  }
  wptest::Wp5Builder doc;
  doc.Document(body);
  return doc.Build();
}

// 5.x paragraphs of words of wide kana and of letters with marks, so that
// the text carried into pages holds them.
Bytes Wp5WholeCharacters(int paragraphs) {
  Bytes body;
  const auto add = [&body](const Bytes& part) {
    body.insert(body.end(), part.begin(), part.end());
  };
  for (int p = 1; p <= paragraphs; ++p) {
    for (int w = 0; w < 30; ++w) {
      add(wptest::Wp5Text("w" + std::to_string(w)));
      add(wptest::Wp5Char(11, static_cast<std::uint8_t>((p + w) % 40)));
      add(wptest::Wp5Char(11, static_cast<std::uint8_t>(w % 40)));
      add(wptest::Wp5Char(1, 212));  // D and a combining macron
      add(wptest::Wp5Char(1, 4));    // a mark of its own, joining them
      add(wptest::Wp5Text(" "));
    }
    body.push_back(0x0A);
  }
  wptest::Wp5Builder doc;
  doc.Document(body);
  return doc.Build();
}

TEST(PageIndex, EveryPageRenderedAgainFromTheIndexIsTheSame) {
  struct Case {
    const char* name;
    Bytes file;
    std::size_t least_pages;
  };
  const Case cases[] = {
      {"6.0 wrapped paragraphs", WrappedParagraphs(700), 200},
      {"5.x paragraphs with notes", Wp5WithNotes(300), 100},
      {"5.x wide characters and marks", Wp5WholeCharacters(300), 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoMessages sink;
    Renderer renderer(sink);
    wptest::RenderOptions options;
    renderer.Configure(wptest::HarnessSettings(options));
    Opened opened(c.file);
    PageIndex index;
    const auto first = RenderForward(renderer, index, opened);
    ASSERT_GE(first.size(), c.least_pages);
    ASSERT_EQ(index.known(), static_cast<int>(first.size()));
    ASSERT_TRUE(index.complete());
    // Last page first, so that every page is reached from elsewhere.
    ScreenPage page(25, 80);
    int taken_up_where_asked = 0;
    for (int k = index.known() - 1; k >= 0; --k) {
      const std::optional<int> from = index.Resume(renderer, k);
      ASSERT_TRUE(from.has_value());
      ASSERT_LE(*from, k);
      if (*from == k) ++taken_up_where_asked;
      for (int n = *from; n <= k; ++n) renderer.RenderPage(page, "DOC");
      ASSERT_EQ(Rows(page), first[static_cast<std::size_t>(k)]) << "page " << k;
    }
    // Most pages are taken up at their own start.
    EXPECT_GT(taken_up_where_asked, index.known() / 2);
  }
}

TEST(PageIndex, PageOfAnOffset) {
  NoMessages sink;
  Renderer renderer(sink);
  renderer.Configure(wptest::HarnessSettings({}));
  const Bytes file = WrappedParagraphs(40);
  Opened opened(file);
  PageIndex index;
  RenderForward(renderer, index, opened);
  ASSERT_GT(index.known(), 3);
  for (int k = 0; k < index.known(); ++k) {
    EXPECT_EQ(index.PageAtOffset(index.Offset(k)), k);
    if (k + 1 < index.known()) {
      EXPECT_EQ(index.PageAtOffset(index.Offset(k + 1) - 1), k);
    }
  }
  EXPECT_EQ(index.PageAtOffset(0), 0);
}

TEST(PageIndex, AFewDozenBytesAPage) {
  NoMessages sink;
  Renderer renderer(sink);
  renderer.Configure(wptest::HarnessSettings({}));
  const Bytes file = WrappedParagraphs(700);
  Opened opened(file);
  PageIndex index;
  RenderForward(renderer, index, opened);
  ASSERT_GE(index.known(), 200);
  // Vector growth included.
  EXPECT_LE(index.MemoryUsed() / static_cast<std::size_t>(index.known()), 48u)
      << index.MemoryUsed() << " bytes for " << index.known() << " pages";
}

TEST(PageIndex, ClearForgetsEveryPage) {
  NoMessages sink;
  Renderer renderer(sink);
  renderer.Configure(wptest::HarnessSettings({}));
  const Bytes file = WrappedParagraphs(20);
  Opened opened(file);
  PageIndex index;
  RenderForward(renderer, index, opened);
  index.Clear();
  EXPECT_EQ(index.known(), 0);
  EXPECT_FALSE(index.complete());
}

}  // namespace
}  // namespace wp::quorvel
