// The viewer's text pages without a terminal: every screen of a document,
// reached in order, backwards from the end, by number in a random order and
// after the layout changed and came back, holds the same rows; and the
// screens one after the other hold the text that printing shows at the
// same width (printing reads the document once, in order).
#include "viewer/shell/text_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/wp_unicode.h"
#include "tests/support/corpus.h"
#include "tests/support/note_box_builder.h"
#include "tests/support/render_harness.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"
#include "viewer/shell/quorvel.h"
#include "viewer/shell/search.h"

namespace wp::quorvel {
namespace {

using wptest::Concat;
using wptest::Wp6Text;

class NoMessages : public MessageSink {
 public:
  void Message(std::string_view, bool) override {}
};

using Rows = std::vector<std::string>;

Rows TextRows(const ScreenPage& page, int text_rows) {
  Rows rows;
  for (int r = 1; r <= text_rows; ++r) {
    std::string text;
    AppendRowUtf8(page, r, text);
    rows.push_back(std::move(text));
  }
  return rows;
}

// The rows that hold text, in order (empty rows left out: printing drops
// those before a page break and at the end).
Rows TextLines(const std::vector<Rows>& pages) {
  Rows lines;
  for (const Rows& page : pages) {
    for (const std::string& row : page) {
      if (!row.empty()) lines.push_back(row);
    }
  }
  return lines;
}

struct Size {
  int rows;
  int columns;
};
constexpr Size kSizes[] = {{24, 80}, {50, 132}, {10, 40}};

// One document opened as the viewer opens it, with one renderer for all
// that is done with it (as the viewer keeps one for a whole run).
class Viewing {
 public:
  Viewing(const Bytes& file, bool sections)
      : file_(file),
        reader_(file_),
        source_("DOC", reader_, 0, file_.size(), {}, false),
        renderer_(sink_),
        pages_(renderer_) {
    settings_.show_sections = sections;
    const Result<DocumentSource::Opening> opening = source_.Open();
    opened_ =
        opening.ok() && *opening == DocumentSource::Opening::kReady && !source_.text_missing();
  }
  bool opened() const { return opened_; }

  // The text as printing shows it at `columns`: pages of the printing
  // height rendered once, in order.
  Rows Printed(int columns) {
    RenderSettings settings =
        MakeRenderSettings(kPrintRows, columns, settings_.rewrap, LineWidthFor(settings_, columns));
    settings.show_sections = settings_.show_sections;
    renderer_.Configure(settings);
    EXPECT_TRUE(source_.StartText(renderer_).ok());
    ScreenPage page(settings.screen_rows, settings.page_width);
    std::vector<Rows> pages;
    for (int n = 0; n < 100000; ++n) {
      const Result<RenderStatus> status = source_.NextPage(renderer_, page, true);
      EXPECT_TRUE(status.ok());
      if (!status.ok()) break;
      pages.push_back(TextRows(page, settings.text_rows));
      if (*status != RenderStatus::kPage) break;
    }
    return TextLines(pages);
  }

  // Lays the text out for a terminal of `size`, as the viewer does.
  void LayOut(Size size) {
    geometry_ = ComputeGeometry(size.rows, size.columns, false);
    const RenderSettings settings = ScreenRenderSettings(geometry_, settings_, 7);
    renderer_.Configure(settings);
    pages_.Fit(settings.screen_rows, settings.page_width, settings.text_attribute, 4);
    EXPECT_TRUE(source_.StartText(renderer_).ok());
    pages_.Begin(source_);
  }
  // Text page `t` of the layout, nothing beyond the end.
  std::optional<Rows> Page(std::int64_t t) {
    const ScreenPage* page = pages_.At(t);
    EXPECT_FALSE(pages_.failed());
    if (page == nullptr) return std::nullopt;
    return TextRows(*page, geometry_.text_rows());
  }
  std::int64_t Last() { return pages_.Last(); }
  std::optional<std::int64_t> Find(std::string_view word, std::int64_t from, bool forward) {
    const std::u32string pattern = MakeSearchPattern(DecodeUtf8(word), true);
    return pages_.Find([&](std::u32string_view row,
                           const wp::Graphemes& g) { return searcher_.Contains(row, g, pattern); },
                       from, forward);
  }
  const PageIndex& index() const { return pages_.index(); }

 private:
  Bytes file_;
  MemoryReader reader_;
  DocumentSource source_;
  NoMessages sink_;
  Renderer renderer_;
  TextPages pages_;
  PageSearcher searcher_;
  Settings settings_;
  ScreenGeometry geometry_;
  bool opened_ = false;
};

// Compares the four ways to every screen of `file` at every size, and the
// screens with the printed text; adds the pages compared to `compared`.
void ExpectReproducible(const Bytes& file, bool sections, std::int64_t& compared) {
  Viewing view(file, sections);
  if (!view.opened()) return;
  for (const Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
    // (a) In order from the start.
    view.LayOut(size);
    std::vector<Rows> forward;
    for (std::int64_t t = 0;; ++t) {
      std::optional<Rows> rows = view.Page(t);
      if (!rows) break;
      forward.push_back(std::move(*rows));
      if (forward.size() > 20000) break;
    }
    const auto count = static_cast<std::int64_t>(forward.size());
    EXPECT_EQ(view.Last() + 1, std::max<std::int64_t>(count, 1));
    EXPECT_EQ(TextLines(forward), view.Printed(size.columns)) << "screens and printing differ";

    // (b) Backwards from the end, the layout made afresh.
    view.LayOut(size);
    EXPECT_EQ(view.Last() + 1, std::max<std::int64_t>(count, 1));
    for (std::int64_t t = count - 1; t >= 0; --t) {
      ASSERT_EQ(view.Page(t), forward[static_cast<std::size_t>(t)]) << "backwards, page " << t;
    }
    // (c) By number, in a random order, the layout made afresh.
    view.LayOut(size);
    std::vector<std::int64_t> order(static_cast<std::size_t>(count));
    for (std::int64_t t = 0; t < count; ++t) order[static_cast<std::size_t>(t)] = t;
    std::mt19937 random(static_cast<unsigned>(count));
    std::shuffle(order.begin(), order.end(), random);
    for (const std::int64_t t : order) {
      ASSERT_EQ(view.Page(t), forward[static_cast<std::size_t>(t)]) << "by number, page " << t;
    }
    // (d) Another size for a while, then this one again: backwards from
    // the middle, then forwards.
    view.LayOut({30, 100});
    view.Page(count / 2);
    view.LayOut(size);
    for (std::int64_t t = count / 2; t >= 0; --t) {
      ASSERT_EQ(view.Page(t), forward[static_cast<std::size_t>(t)]) << "after a resize, page " << t;
    }
    for (std::int64_t t = count / 2; t < count; ++t) {
      ASSERT_EQ(view.Page(t), forward[static_cast<std::size_t>(t)]) << "after a resize, page " << t;
    }
    compared += 4 * count;
  }
}

// ---- Synthetic documents ----

constexpr std::uint8_t kText = kPacketEmbeddedText;

std::string Words(std::string_view stem, int n) {
  std::string text;
  for (int w = 0; w < n; ++w) text += std::string(stem) + std::to_string(w) + " ";
  return text;
}

// Paragraphs, each with a footnote of several lines; every third note
// names the packet of the first again.
Bytes NotesDocument(int paragraphs) {
  wptest::Wp6Builder b;
  const int shared = b.Add(kText, wptest::Wp6TextPacketData(Wp6Text(Words("shared", 40))));
  Bytes text;
  for (int p = 1; p <= paragraphs; ++p) {
    const int note =
        p % 3 == 0 ? shared
                   : b.Add(kText, wptest::Wp6TextPacketData(Wp6Text(Words("note", 20 + p % 50))));
    text = Concat({text, Wp6Text(Words("para", 25 + p % 30)),
                   wptest::Wp6NoteStart(0, static_cast<std::uint16_t>(note)), Wp6Text("1"),
                   wptest::Wp6NoteEnd(1), Wp6Text("after\n")});
  }
  b.Document(text);
  return b.Build();
}

// Boxes with caption and text, headers naming one packet twice, and text
// between them.
Bytes BoxesAndSectionsDocument(int count) {
  wptest::Wp6Builder b;
  const int header = b.Add(kText, wptest::Wp6TextPacketData(Wp6Text(Words("header", 30))));
  Bytes text;
  for (int i = 1; i <= count; ++i) {
    const int caption = b.Add(kText, wptest::Wp6TextPacketData(Wp6Text(Words("caption", 8))));
    const int body = b.Add(kText, wptest::Wp6TextPacketData(Wp6Text(Words("boxtext", 35))));
    text =
        Concat({text, Wp6Text(Words("text", 40) + "\n"),
                wptest::Wp6BoxAnchor(
                    0, {0, static_cast<std::uint16_t>(body), static_cast<std::uint16_t>(caption)},
                    wptest::kBoxCaption | wptest::kBoxText),
                wptest::Wp6Section(0xD6, 0, static_cast<std::uint16_t>(header)),
                Wp6Text(Words("more", 20) + "\n")});
  }
  b.Document(text);
  return b.Build();
}

// Tables of a few rows, and regions of text to skip between paragraphs.
Bytes TablesAndSkipsDocument(int count) {
  const auto code = [](std::uint8_t c, std::uint8_t sub) {
    return wptest::Wp6Variable(c, sub, Bytes(2, 0));
  };
  Bytes text;
  for (int i = 1; i <= count; ++i) {
    Bytes table = wptest::Wp6Variable(0xD4, 0x2B, Bytes(4, 0));
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 3; ++c) {
        table = Concat({table, code(0xD0, c == 0 ? 0x0B : 0x0A), Wp6Text(Words("cell", 6))});
      }
    }
    table = Concat({table, code(0xD0, 0x11)});
    text = Concat({text, Wp6Text(Words("lead", 30) + "\n"), table, Bytes{0x8D},
                   Wp6Text(Words("hidden", 50) + "\n"), Bytes{0x8E},
                   Wp6Text(Words("shown", 20) + "\n")});
  }
  wptest::Wp6Builder b;
  b.Document(text);
  return b.Build();
}

// 5.x paragraphs with footnotes, boxes and headers, entered in place.
Bytes Wp5Document(int paragraphs) {
  Bytes text;
  for (int p = 1; p <= paragraphs; ++p) {
    text = Concat({text, wptest::Wp5Text(Words("term", 30)),
                   wptest::Wp5Note(0, wptest::Wp5Text(Words("fn", 25))),
                   wptest::Wp5Text(Words("mid", 10) + "\n")});
    if (p % 4 == 0) {
      text = Concat({text, wptest::Wp5Box(2, "cap", wptest::Wp5Text(Words("inbox", 30))),
                     wptest::Wp5Section(0, 1, wptest::Wp5Text(Words("head", 30)))});
    }
  }
  wptest::Wp5Builder b;
  b.Document(text);
  return b.Build();
}

TEST(TextPages, SyntheticDocumentsGiveTheSamePagesWhicheverWayTheyAreReached) {
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"6.0 notes", NotesDocument(60)},
      {"6.0 boxes and headers", BoxesAndSectionsDocument(25)},
      {"6.0 tables and skipped text", TablesAndSkipsDocument(25)},
      {"5.x notes, boxes and headers", Wp5Document(40)},
  };
  std::int64_t total = 0;
  for (const Case& c : cases) {
    for (const bool sections : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (sections ? " -X" : ""));
      std::int64_t compared = 0;
      ExpectReproducible(c.file, sections, compared);
      EXPECT_GT(compared, 100);
      total += compared;
    }
  }
  std::printf("pages compared: %lld\n", static_cast<long long>(total));
}

// A search reads the pages without laying them out: it finds the words of
// notes, boxes and headers on the pages that show them, whichever pages
// were rendered before.
TEST(TextPages, SearchFindsThePageThatShowsTheWord) {
  const Bytes files[] = {NotesDocument(60), BoxesAndSectionsDocument(25)};
  const char* words[] = {"note7 ",   "shared3", "BOXTEXT12", "header5",
                         "caption2", "para20",  "after",     "not there"};
  for (const Bytes& file : files) {
    Viewing view(file, true);
    ASSERT_TRUE(view.opened());
    view.LayOut({24, 80});
    std::vector<Rows> pages;
    while (const std::optional<Rows> rows = view.Page(static_cast<std::int64_t>(pages.size()))) {
      pages.push_back(*rows);
    }
    const auto count = static_cast<std::int64_t>(pages.size());
    ASSERT_GE(count, 20);
    for (const std::string_view word : words) {
      SCOPED_TRACE(std::string(word));
      std::string lower(word);
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](char c) { return static_cast<char>(std::tolower(c)); });
      const auto holds = [&](std::int64_t t) {
        const Rows& rows = pages[static_cast<std::size_t>(t)];
        return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
          return row.find(lower) != std::string::npos;
        });
      };
      // From every tenth page, forward and back, with the pages rendered
      // before in another order each time.
      for (std::int64_t from = 0; from < count; from += 10) {
        std::optional<std::int64_t> after;
        for (std::int64_t t = from; t < count && !after; ++t) {
          if (holds(t)) after = t;
        }
        std::optional<std::int64_t> before;
        for (std::int64_t t = from; t >= 0 && !before; --t) {
          if (holds(t)) before = t;
        }
        view.Page(count - 1 - from);
        EXPECT_EQ(view.Find(word, from, true), after) << "forward from " << from;
        EXPECT_EQ(view.Find(word, from, false), before) << "back from " << from;
      }
    }
  }
}

TEST(TextPages, CorpusDocumentsGiveTheSamePagesWhicheverWayTheyAreReached) {
  WPTEST_NEEDS_CORPUS();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(wptest::CorpusDirectory())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::int64_t compared = 0;
  for (const std::string& name : names) {
    std::ifstream in(wptest::CorpusPath(name), std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const bool sections : {false, true}) {
      SCOPED_TRACE(name + (sections ? " -X" : ""));
      ExpectReproducible(file, sections, compared);
    }
  }
  std::printf("pages compared: %lld\n", static_cast<long long>(compared));
  EXPECT_GT(compared, 1000);
}

}  // namespace
}  // namespace wp::quorvel
