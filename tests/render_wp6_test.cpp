// Every 6.0 byte value and subgroup the renderer interprets, what it shows
// and how far it moves, and the markers that must wait for the next page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/note_box_builder.h"
#include "tests/support/render_harness.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using wp::Bytes;
using wptest::Concat;
using wptest::RenderOptions;
using wptest::RenderStream;
using wptest::Wp6Fixed;
using wptest::Wp6Text;
using wptest::Wp6Variable;

RenderOptions Options(bool rewrap, int line_width = 75, int text_rows = 23) {
  RenderOptions options;
  options.rewrap = rewrap;
  options.line_width = line_width;
  options.text_rows = text_rows;
  return options;
}

Bytes B(std::initializer_list<std::uint8_t> bytes) {
  return Bytes(bytes);
}

const Bytes kOpenHidden = B({0x8D});
const Bytes kCloseHidden = B({0x8E});
const Bytes kOpenHiddenCode = Wp6Fixed(0xF1, 0x00);
const Bytes kCloseHiddenCode = Wp6Fixed(0xF1, 0x01);

struct RowsCase {
  const char* name;
  Bytes text;
  bool rewrap;
  std::vector<std::string> rows;
};

void ExpectRows(const RowsCase& c, int line_width = 75) {
  const auto doc = RenderStream(c.text, Options(c.rewrap, line_width));
  EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded) << c.name;
  EXPECT_THAT(doc.AllRows(), ElementsAreArray(c.rows)) << c.name;
}

TEST(Wp6BytesTest, LineEndsHyphensAndSpacesWithRewrapOnAndOff) {
  const RowsCase cases[] = {
      {"hard return", Wp6Text("aa\nbb"), true, {"aa", "bb"}},
      {"hard return kept", Wp6Text("aa\nbb"), false, {"aa", "bb"}},
      {"0x87 hard", Concat({Wp6Text("aa"), B({0x87}), Wp6Text("bb")}), true, {"aa", "bb"}},
      {"0xB4 hard", Concat({Wp6Text("aa"), B({0xB4}), Wp6Text("bb")}), true, {"aa", "bb"}},
      {"0xC7 hard", Concat({Wp6Text("aa"), B({0xC7}), Wp6Text("bb")}), true, {"aa", "bb"}},
      {"soft return rewrapped", Concat({Wp6Text("aa"), B({0xCF}), Wp6Text("bb")}), true, {"aa bb"}},
      {"soft return kept", Concat({Wp6Text("aa"), B({0xCF}), Wp6Text("bb")}), false, {"aa", "bb"}},
      {"0xBA soft", Concat({Wp6Text("aa"), B({0xBA}), Wp6Text("bb")}), true, {"aa bb"}},
      {"0xC6 soft kept", Concat({Wp6Text("aa"), B({0xC6}), Wp6Text("bb")}), false, {"aa", "bb"}},
      {"0xBC rewrapped", Concat({Wp6Text("aa"), B({0xBC}), Wp6Text("bb")}), true, {"aabb"}},
      {"0xBC kept", Concat({Wp6Text("aa"), B({0xBC}), Wp6Text("bb")}), false, {"aa", "bb"}},
      {"hard hyphen", Concat({Wp6Text("aa"), B({0x84}), Wp6Text("bb")}), true, {"aa-bb"}},
      {"soft hyphen rewrapped", Concat({Wp6Text("aa"), B({0x83}), Wp6Text("bb")}), true, {"aabb"}},
      {"soft hyphen kept", Concat({Wp6Text("aa"), B({0x83}), Wp6Text("bb")}), false, {"aa-", "bb"}},
      {"0x85 kept", Concat({Wp6Text("aa"), B({0x85}), Wp6Text("bb")}), false, {"aa-", "bb"}},
      {"auto hyphen before a soft line end joins the word",
       Concat({Wp6Text("polygo"), B({0x85}), Wp6Variable(0xD0, 0x14), Wp6Text("nen x")}),
       true,
       {"polygonen x"}},
      {"soft hyphen before a soft return byte joins the word",
       Concat({Wp6Text("sys"), B({0x83, 0xCF}), Wp6Text("tem")}),
       true,
       {"system"}},
      {"hyphen before a soft page end joins the word",
       Concat({Wp6Text("sys"), B({0x85}), Wp6Variable(0xD0, 0x03), Wp6Text("tem")}),
       true,
       {"system"}},
      {"hyphen before a hard return keeps the line end",
       Concat({Wp6Text("sys"), B({0x85}), Wp6Text("\ntem")}),
       true,
       {"sys", "tem"}},
      {"auto hyphen before a soft line end as stored",
       Concat({Wp6Text("polygo"), B({0x85}), Wp6Variable(0xD0, 0x14), Wp6Text("nen")}),
       false,
       {"polygo-", "", "nen"}},
      {"hard space", Concat({Wp6Text("aa"), B({0x81}), Wp6Text("bb")}), true, {"aa bb"}},
      {"ignored bytes",
       Concat({Wp6Text("a"), B({0x00, 0x7F, 0x82, 0x86, 0x88, 0x8C, 0x8F, 0xB3, 0xE3, 0xEF}),
               Wp6Text("b")}),
       true,
       {"ab"}},
      {"0xD0 soft rewrapped",
       Concat({Wp6Text("aa"), Wp6Variable(0xD0, 0x01), Wp6Text("bb")}),
       true,
       {"aa bb"}},
      {"0xD0 soft kept",
       Concat({Wp6Text("aa"), Wp6Variable(0xD0, 0x15), Wp6Text("bb")}),
       false,
       {"aa", "bb"}},
      {"0xD0 hard",
       Concat({Wp6Text("aa"), Wp6Variable(0xD0, 0x1A), Wp6Text("bb")}),
       true,
       {"aa", "bb"}},
      {"0xD0 nothing",
       Concat({Wp6Text("aa"), Wp6Variable(0xD0, 0x00), Wp6Variable(0xD0, 0x1D),
               Wp6Variable(0xD0, 0xFF), Wp6Text("bb")}),
       true,
       {"aabb"}},
      {"other codes passed by size",
       Concat({Wp6Text("a"), Wp6Variable(0xD1, 0, Wp6Text("xx")),
               Wp6Variable(0xDD, 3, Wp6Text("yy")), Wp6Variable(0xE2, 0, Wp6Text("zz")),
               Wp6Variable(0xD4, 0x2A, Wp6Text("ww")), Wp6Variable(0xDF, 4, Wp6Text("vv")),
               Wp6Fixed(0xF2, 'q'), Wp6Fixed(0xFE, 'q'), Wp6Text("b")}),
       true,
       {"ab"}},
      {"0xFF passed as one byte", Concat({Wp6Text("a"), B({0xFF}), Wp6Text("b")}), true, {"ab"}},
  };
  for (const RowsCase& c : cases) ExpectRows(c);
}

TEST(Wp6BytesTest, CharactersThroughTheWordPerfectSets) {
  const RowsCase cases[] = {
      {"default letters", B({0x01, 0x0D, 0x20}), true, {"\u00E5\u00C7\u00DF"}},
      {"default letters beyond code page 437", B({0x0A, 0x16}), true, {"\u00E3\u00F8"}},
      {"extended set 1", B({0xF0, 23, 1, 0xF0}), true, {"\u00DF"}},
      {"extended box drawing", B({0xF0, 9, 3, 0xF0}), true, {"\u2502"}},
      {"set 0 as ASCII", B({0xF0, 65, 0, 0xF0}), true, {"A"}},
      {"a set 0 control has no character", B({0xF0, 5, 0, 0xF0}), true, {"\u00BF"}},
      {"beyond the sets", B({0xF0, 65, 15, 0xF0}), true, {"\u00BF"}},
      {"Cyrillic", B({0xF0, 14, 10, 0xF0}), true, {"\u0416"}},
      {"control glyph", B({0xF0, 18, 5, 0xF0}), true, {"\u25D8"}},
  };
  for (const RowsCase& c : cases) ExpectRows(c);
}

TEST(Wp6BytesTest, HiddenTextNestsInBothForms) {
  const RowsCase cases[] = {
      {"single bytes",
       Concat({Wp6Text("a"), kOpenHidden, Wp6Text("b"), kCloseHidden, Wp6Text("c")}),
       true,
       {"ac"}},
      {"codes",
       Concat({Wp6Text("a"), kOpenHiddenCode, Wp6Text("b"), kCloseHiddenCode, Wp6Text("c")}),
       true,
       {"ac"}},
      {"nested bytes",
       Concat({Wp6Text("a"), kOpenHidden, Wp6Text("b"), kOpenHidden, Wp6Text("c"), kCloseHidden,
               Wp6Text("d"), kCloseHidden, Wp6Text("e")}),
       true,
       {"ae"}},
      {"nested codes",
       Concat({Wp6Text("a"), kOpenHiddenCode, Wp6Text("b"), kOpenHiddenCode, Wp6Text("c"),
               kCloseHiddenCode, Wp6Text("d"), kCloseHiddenCode, Wp6Text("e")}),
       true,
       {"ae"}},
      {"mixed forms",
       Concat({Wp6Text("a"), kOpenHidden, kOpenHiddenCode, Wp6Text("b"), kCloseHidden, Wp6Text("c"),
               kCloseHiddenCode, Wp6Text("d")}),
       true,
       {"ad"}},
      {"line ends inside",
       Concat({Wp6Text("a"), kOpenHidden, Wp6Text("b\nc\n"), Wp6Variable(0xD0, 0x04), B({0xCF}),
               kCloseHidden, Wp6Text("d")}),
       false,
       {"ad"}},
      {"codes inside have no effect",
       Concat({Wp6Text("a"), kOpenHidden, Wp6Variable(0xD4, 0x2B), Wp6Variable(0xDE, 1),
               Wp6Variable(0xE0, 0x30, Bytes(4, 0)), Wp6Variable(0xD7, 0, Bytes(4, 0)),
               B({0xF0, 23, 1, 0xF0, 0x84}), kCloseHidden, Wp6Text("b\nc")}),
       false,
       {"ab", "c"}},
      {"closing with none open",
       Concat({Wp6Text("a"), kCloseHidden, Wp6Text("b"), kCloseHiddenCode, Wp6Text("c")}),
       true,
       {"abc"}},
      {"other kinds of 0xF1",
       Concat({Wp6Text("a"), Wp6Fixed(0xF1, 0x02), Wp6Text("b")}),
       true,
       {"ab"}},
  };
  for (const RowsCase& c : cases) ExpectRows(c);
}

TEST(Wp6BytesTest, SpacesThatReachAFullLineEndItAndArePassed) {
  const RowsCase cases[] = {
      {"space run at the line end", Wp6Text("aaaa bbbb   cc"), true, {"aaaa bbbb", "cc"}},
      {"full line then spaces",
       Concat({Wp6Text("abcdefghij"), B({0x80, 0x81, 0x80}), Wp6Text("kl")}),
       true,
       {"abcdefghij", "kl"}},
      {"soft break at a full line",
       Concat({Wp6Text("abcdefghij"), Wp6Variable(0xD0, 0x01), Wp6Text("kl")}),
       true,
       {"abcdefghij", "kl"}},
  };
  for (const RowsCase& c : cases) ExpectRows(c, 10);
}

// 0xE0 subgroups: odd ones and s div 8 of 1, 2, 4, 10, 16, 18 or 26 are
// tabs; 6 and 7 indents; 8 centres the next line; everything else a space.
// Outside the classic layout 16 puts the rest of the line flush right.
enum class TabEffect { kTab, kIndent, kCentre, kSpace, kFlushRight };

TEST(Wp6BytesTest, TabGroupSubgroups) {
  for (const bool classic : {true, false}) {
    for (int s = 0; s < 256; ++s) {
      TabEffect effect = TabEffect::kSpace;
      const int group = s / 8;
      if (!classic && s % 2 == 0 && group == 16) {
        effect = TabEffect::kFlushRight;
      } else if (s % 2 == 1 || group == 1 || group == 2 || group == 4 || group == 10 ||
                 group == 16 || group == 18 || group == 26) {
        effect = TabEffect::kTab;
      } else if (group == 6 || group == 7) {
        effect = TabEffect::kIndent;
      } else if (group == 8) {
        effect = TabEffect::kCentre;
      }
      const Bytes text =
          Concat({Wp6Text("ab"), Wp6Variable(0xE0, static_cast<std::uint8_t>(s), Bytes(6, 0)),
                  Wp6Text("cd"), B({0xCF}), Wp6Text("ef")});
      RenderOptions options = Options(false, 75);
      options.classic = classic;
      const auto doc = RenderStream(text, options);
      std::vector<std::string> expected;
      switch (effect) {
        case TabEffect::kTab:
          expected = {"ab     cd", "ef"};
          break;
        case TabEffect::kIndent:
          expected = {"ab     cd", "     ef"};
          break;
        case TabEffect::kCentre:
          expected = {std::string(35, ' ') + "abcd", "ef"};
          break;
        case TabEffect::kSpace:
          expected = {"ab cd", "ef"};
          break;
        case TabEffect::kFlushRight:
          expected = {"ab" + std::string(71, ' ') + "cd", "ef"};
          break;
      }
      EXPECT_THAT(doc.AllRows(), ElementsAreArray(expected))
          << "subgroup " << s << (classic ? " classic" : "");
    }
  }
}

TEST(Wp6BytesTest, ATabPastTheLineWidthEndsTheLineThere) {
  const Bytes text =
      Concat({Wp6Text("abcdefgh"), Wp6Variable(0xE0, 0x11, Bytes(6, 0)), Wp6Text("ij")});
  EXPECT_THAT(RenderStream(text, Options(true, 10)).AllRows(), ElementsAre("abcdefgh", "ij"));
}

// ---- Page ends counted by the line-end group ----

TEST(Wp6BytesTest, PageEndSubgroupsCountOnePageEnd) {
  struct Case {
    std::uint8_t subgroup;
    bool counts;
  };
  const Case cases[] = {{0x01, false}, {0x03, true},  {0x16, true}, {0x04, false}, {0x06, true},
                        {0x08, true},  {0x09, true},  {0x19, true}, {0x1B, true},  {0x1C, true},
                        {0x17, false}, {0x0B, false}, {0x0D, true}, {0x0F, true},  {0x10, true},
                        {0x0E, false}, {0x11, false}, {0x13, true}, {0x1D, false}};
  for (const Case& c : cases) {
    const auto doc =
        RenderStream(Concat({Wp6Text("a"), Wp6Variable(0xD0, c.subgroup), Wp6Text("b")}));
    ASSERT_FALSE(doc.pages.empty());
    EXPECT_EQ(doc.pages[0].label, c.counts ? "P. 1-2" : "P. 1") << int(c.subgroup);
  }
}

// ---- Markers ----

TEST(Wp6MarkersTest, MergeAndLineMarkersStandOnLinesOfTheirOwn) {
  const Bytes text = Concat({Wp6Text("ab"), Wp6Variable(0xDE, 7, Bytes(3, 0)), Wp6Text("cd"),
                             Wp6Variable(0xDF, 3, Bytes(4, 0)), Wp6Text("ef")});
  EXPECT_THAT(RenderStream(text).AllRows(),
              ElementsAre("ab", "**Merge Command", "cd", "**LINE HERE**", "ef"));
}

TEST(Wp6MarkersTest, MarkersThatMeetAFullPageLandOnceAtTheTopOfTheNextPage) {
  struct Case {
    const char* name;
    Bytes code;
    std::vector<std::string> next_page;
  };
  const Case cases[] = {
      {"merge", Wp6Variable(0xDE, 0), {"**Merge Command", "after"}},
      {"line", Wp6Variable(0xDF, 3), {"**LINE HERE**", "after"}},
      {"note start",
       Concat({Wp6Variable(0xD7, 0, Bytes(4, 0)), Wp6Text("7"), Wp6Variable(0xD7, 1)}),
       {"**Footnote 7", "after"}},
      {"endnote start",
       Concat({Wp6Variable(0xD7, 2, Bytes(4, 0)), Wp6Text("8"), Wp6Variable(0xD7, 3)}),
       {"**Endnote 8", "after"}},
  };
  for (const Case& c : cases) {
    const Bytes text = Concat({Wp6Text("one\ntwo"), c.code, Wp6Text("after")});
    const auto doc = RenderStream(text, Options(true, 75, 2));
    ASSERT_EQ(doc.pages.size(), 2u) << c.name;
    EXPECT_THAT(doc.pages[0].rows, ElementsAre("one", "two")) << c.name;
    EXPECT_THAT(doc.pages[1].rows, ElementsAreArray(c.next_page)) << c.name;
  }
}

TEST(Wp6MarkersTest, ANoteWithoutItsPacketShowsItsReferenceLine) {
  const Bytes note =
      Concat({Wp6Variable(0xD7, 0, Bytes{0, 0, 9, 0}), Wp6Text("3"), Wp6Variable(0xD7, 1)});
  const auto doc = RenderStream(Concat({Wp6Text("text"), note, Wp6Text("more")}));
  EXPECT_THAT(doc.AllRows(), ElementsAre("text", "**Footnote 3", "more"));
  EXPECT_TRUE(doc.messages.empty());
}

// A note met in a box's text cannot open: its reference line is written
// with " Not Shown". When that line fills the page the code is still
// passed, so the next page does not repeat it.
TEST(Wp6MarkersTest, ANoteInABoxThatFillsThePageIsShownOnce) {
  wptest::Wp6Builder b;
  const Bytes box_text = Concat({Wp6Text("a\n"), wptest::Wp6NoteStart(0, 1), Wp6Text("1"),
                                 wptest::Wp6NoteEnd(1), Wp6Text("b")});
  const int text = b.Add(8, wptest::Wp6TextPacketData(box_text));
  const auto number = static_cast<std::uint16_t>(text);
  b.Document(
      Concat({wptest::Wp6BoxAnchor(0, {number, number}, wptest::kBoxText), Wp6Text("after")}));
  const auto doc = wptest::RenderFile(b.Build(), Options(true, 75, 2));
  ASSERT_EQ(doc.pages.size(), 3u);
  EXPECT_THAT(doc.pages[0].rows, ElementsAre("**BOX HERE.  TEXT: a", "**Footnote 1 Not Shown"));
  EXPECT_THAT(doc.pages[1].rows, ElementsAre("b", "**END BOX"));
  EXPECT_THAT(doc.pages[2].rows, ElementsAre("after"));
}

// ---- Bad input ----

TEST(Wp6BadInputTest, CodesRunningPastTheEndOfTheDocument) {
  const RowsCase cases[] = {
      {"size word missing", Concat({Wp6Text("ab"), B({0xD0, 0x04})}), true, {"ab"}},
      {"size word cut", Concat({Wp6Text("ab"), B({0xD8, 0x02, 0x40})}), true, {"ab"}},
      {"size beyond the end",
       Concat({Wp6Text("ab"), Wp6Variable(0xD8, 2, Bytes(2, 0), 400)}),
       true,
       {"ab"}},
      {"fixed code cut", Concat({Wp6Text("ab"), B({0xF0, 23})}), true, {"ab"}},
      {"hidden code cut", Concat({Wp6Text("ab"), B({0xF1})}), true, {"ab"}},
      {"tab cut", Concat({Wp6Text("ab"), B({0xE0, 0x30, 0x20, 0x00})}), true, {"ab"}},
  };
  for (const RowsCase& c : cases) ExpectRows(c);
}

TEST(Wp6BadInputTest, ShortCodesDoNotReadBeyondTheirSize) {
  // A page-number code too short for its value word and a style code too
  // short for its style byte, followed by text whose bytes would otherwise
  // be read as the value and the style.
  const Bytes text = Concat({Wp6Variable(0xD8, 2, Bytes(2, 0)), Wp6Text("zzzzzzzzzz"),
                             Wp6Variable(0xD9, 2, Bytes(1, 0)), Wp6Text("zzzzz")});
  const auto doc = RenderStream(text);
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_EQ(doc.pages[0].label, "P. 1");
  EXPECT_THAT(doc.AllRows(), ElementsAre("zzzzzzzzzzzzzzz"));
}

TEST(Wp6BadInputTest, SizesBelowFourStillMoveOn) {
  // A size of 0 moves one byte, so the bytes after the code byte are read
  // as text; sizes 1 to 3 move that many bytes.
  for (std::uint16_t size : {0, 1, 2, 3}) {
    const Bytes text = Concat({Wp6Variable(0xDE, 0, {}, size), Wp6Text("ok")});
    const auto doc = RenderStream(text);
    EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded) << size;
    ASSERT_FALSE(doc.AllRows().empty());
    const std::string last = doc.AllRows().back();
    EXPECT_EQ(last.substr(last.size() - 2), "ok") << size;
  }
}

TEST(Wp6BadInputTest, DeepHiddenNestingEndsWithTheDocument) {
  Bytes text(70000, 0x8D);
  text = Concat({Wp6Text("shown"), text, Wp6Text("hidden")});
  const auto doc = RenderStream(text);
  EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded);
  EXPECT_THAT(doc.AllRows(), ElementsAre("shown"));
}

// Arbitrary bytes, rich in codes, read as 6.0 and as 5.x text: rendering always ends, on the page
// the document ends on, and no row holds more than the page.
TEST(Wp6BadInputTest, ArbitraryStreamsAlwaysEnd) {
  std::mt19937 random(20261216);
  for (int n = 0; n < 300; ++n) {
    // Every tenth is long enough to be read through several windows.
    Bytes text(n % 10 == 0 ? 50000 + random() % 20000 : 1 + random() % 4000);
    for (auto& byte : text) {
      // Small sizes keep variable-length codes within the text often enough
      // to be interpreted.
      byte = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 24 : random());
    }
    RenderOptions options = Options(n % 2 == 0, 10 + n % 70, 1 + n % 5);
    options.max_pages = 100000;
    options.generation = n % 4 < 2 ? wp::Generation::kWp6 : wp::Generation::kWp5;
    const auto doc = RenderStream(text, options);
    EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded) << n;
    for (const auto& row : doc.AllRows()) {
      EXPECT_LE(row.size(), 4u * 254) << n;
    }
  }
}

}  // namespace
