#include "formats/summary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "formats/byte_stream.h"
#include "formats/wp5_prefix.h"
#include "tests/support/corpus.h"
#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"

namespace {

using wp::Bytes;
using wptest::Concat;
using wptest::SummaryDateContent;
using wptest::SummaryRecord;
using wptest::SummaryText;
using wptest::SummaryUnits;

TEST(SummaryFieldNames, NamesAtTheEdgesAndOddSpellings) {
  const std::pair<int, const char*> cases[] = {
      {1, "Abstract"},
      {4, "Attachements"},
      {14, "Creation Date"},
      {17, "Descriptive Name"},
      {18, "Descriptive Type"},
      {22, "Document #"},
      {39, "Revision Date"},
      {41, "Revision #"},
      {47, "Telephone #"},
      {51, "Version #"},
      {0, ""},
      {52, ""},
      {-1, ""},
      {65535, ""},
  };
  for (const auto& [id, name] : cases) EXPECT_EQ(wp::SummaryFieldNames(id), name) << id;
}

TEST(SummaryFieldNames, FiftyOneDistinctNamesOfAtMostSixteenCharacters) {
  std::set<std::string_view> names;
  for (int id = 1; id <= 51; ++id) {
    const std::string_view name = wp::SummaryFieldNames(id);
    EXPECT_FALSE(name.empty()) << id;
    EXPECT_LE(name.size(), 16u) << id;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 51u);
}

struct WalkCase {
  const char* what;
  Bytes packet;
  // identifier, is date, content offset, end offset of each record found
  std::vector<std::tuple<int, bool, std::size_t, std::size_t>> expected;
};

TEST(SummaryFields, WalkTable) {
  const Bytes author = SummaryRecord(5, "Author", SummaryText("Smith"));
  const std::size_t author_content = 6 + 2 * 7;
  const WalkCase cases[] = {
      {"single author record", author, {{5, false, author_content, author.size()}}},
      {"flags 4 make a date whatever the identifier",
       SummaryRecord(5, "A", SummaryDateContent(1993, 5, 7), 4),
       {{5, true, 10, 14}}},
      {"two records one after the other",
       Concat({author, SummaryRecord(46, "", SummaryText("S"))}),
       {{5, false, author_content, author.size()},
        {46, false, author.size() + 8, author.size() + 12}}},
      {"identifiers 0 and 52 are stepped over, the walk goes on",
       Concat({SummaryRecord(0, "x", SummaryText("a")), SummaryRecord(52, "x", SummaryText("b")),
               SummaryRecord(2, "", SummaryText(""))}),
       {{2, false, 2 * 14 + 8, 2 * 14 + 10}}},
      {"length 0 ends the walk",
       Concat({SummaryRecord(5, "", SummaryText("a"), 0, 0), author}),
       {}},
      {"length 5 ends the walk",
       Concat({SummaryRecord(5, "", SummaryText("a"), 0, 5), author}),
       {}},
      {"head cut by the end of the packet", Bytes{10, 0, 5, 0}, {}},
      {"record longer than the packet is cut at the packet's end",
       SummaryRecord(5, "", SummaryText("abc"), 0, 400),
       {{5, false, 8, 16}}},
      {"stored name without zero unit leaves no content",
       Concat({Bytes{10, 0, 5, 0, 0, 0}, SummaryUnits({'N', 'M'})}),
       {{5, false, 10, 10}}},
      {"empty packet", {}, {}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fields = wp::ReadSummaryFields(c.packet);
    ASSERT_EQ(fields.size(), c.expected.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const auto& [id, date, content, end] = c.expected[i];
      EXPECT_EQ(fields[i].identifier, id);
      EXPECT_EQ(fields[i].IsDate(), date);
      EXPECT_EQ(fields[i].content, content);
      EXPECT_EQ(fields[i].end, end);
    }
  }
}

TEST(SummaryFields, StoredNameHoldingACodeIsSteppedAsOneCharacter) {
  // A variable-length code of 6 units inside the stored name; one of its
  // units is zero in the low byte and must not be taken as the name's end.
  const Bytes name = SummaryUnits({0xD4, 0x01, 0x06, 0x00, 0x00, 0xD4, 'N', 0});
  Bytes record = {0, 0, 5, 0, 0, 0};
  record.insert(record.end(), name.begin(), name.end());
  const Bytes content = SummaryText("x");
  record.insert(record.end(), content.begin(), content.end());
  wp::PutLe16(record, 0, static_cast<std::uint16_t>(record.size()));
  const auto fields = wp::ReadSummaryFields(record);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].content, 6 + name.size());
}

struct UnitsCase {
  const char* what;
  Bytes text;
  std::optional<std::size_t> units;
};

TEST(SummaryFields, CharacterUnitsTable) {
  const UnitsCase cases[] = {
      {"ascii", SummaryUnits({'A'}), 1},
      {"blank", SummaryUnits({0x20}), 1},
      {"single-byte code", SummaryUnits({0x83}), 1},
      {"extended character", SummaryUnits({0x0117}), 1},
      {"hard return", SummaryUnits({0xF90A}), 1},
      {"byte FF", SummaryUnits({0x00FF}), 1},
      {"variable-length code of 6", SummaryUnits({0xD4, 1, 6, 0, 9, 0xD4}), 6},
      {"variable-length code running past the field", SummaryUnits({0xD4, 1, 7, 0, 9, 0xD4}),
       std::nullopt},
      {"variable-length size below 4", SummaryUnits({0xD4, 1, 2, 0, 9, 0xD4}), std::nullopt},
      {"variable-length code cut before its size", SummaryUnits({0xD4, 1, 6}), std::nullopt},
      {"F0 takes 4", SummaryUnits({0xF0, 0x29, 1, 0xF0}), 4},
      {"F1 takes 5", SummaryUnits({0xF1, 0, 0, 0, 0xF1}), 5},
      {"FD takes 8", SummaryUnits({0xFD, 0, 0, 0, 0, 0, 0, 0xFD}), 8},
      {"F0 cut short", SummaryUnits({0xF0, 0x29, 1}), std::nullopt},
      {"half a unit", Bytes{'A'}, std::nullopt},
  };
  for (const UnitsCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wp::SummaryCharUnits(c.text, 0, c.text.size()), c.units);
  }
}

TEST(SummaryFields, Dates) {
  const Bytes record = SummaryRecord(14, "", SummaryDateContent(1993, 5, 7), 4);
  const auto fields = wp::ReadSummaryFields(record);
  ASSERT_EQ(fields.size(), 1u);
  const auto date = wp::ReadSummaryDate(record, fields[0]);
  ASSERT_TRUE(date);
  EXPECT_EQ(wp::FormatSummaryDate(date->year, date->month, date->day), "1993/05/07");
  EXPECT_EQ(wp::FormatSummaryDate(2001, 12, 31), "2001/12/31");
  EXPECT_EQ(wp::FormatSummaryDate(980, 1, 1), "980/01/01");

  const Bytes short_record = SummaryRecord(14, "", Bytes{0xC9, 0x07, 5}, 4);
  const auto short_fields = wp::ReadSummaryFields(short_record);
  ASSERT_EQ(short_fields.size(), 1u);
  EXPECT_FALSE(wp::ReadSummaryDate(short_record, short_fields[0]));
}

TEST(Wp5Summary, LayoutDecisionTable) {
  const std::pair<const char*, wp::Wp5SummaryLayout> cases[] = {
      {"11-03-91 04:12p", wp::Wp5SummaryLayout::k51},
      {"11-03-91 04:12p    ", wp::Wp5SummaryLayout::k51},
      {"March 3, 1991", wp::Wp5SummaryLayout::k50},
      {"3 March 1991", wp::Wp5SummaryLayout::k50},
      {"", wp::Wp5SummaryLayout::k51},
      {"x", wp::Wp5SummaryLayout::k50},
      {"1a345", wp::Wp5SummaryLayout::k51},   // the letter is among the last four
      {"1a3456", wp::Wp5SummaryLayout::k50},  // the letter is before the last four
      {"12pm", wp::Wp5SummaryLayout::k51},    // shorter than 5, no letter first
  };
  for (const auto& [text, layout] : cases) {
    EXPECT_EQ(wp::DecideWp5SummaryLayout(text), layout) << text;
  }
}

TEST(Wp5Summary, FiveOneLayoutSplitsTheDescriptiveNameAt68) {
  const std::string name(68, 'N');
  const Bytes packet = wptest::Wp5SummaryStrings(
      {"11-03-91 04:12p", name + "TY", "Subj", "Auth", "Typ", "Abs\xC0", "Acct", "Keys"});
  const wp::Wp5Summary s = wp::ReadWp5Summary(packet);
  EXPECT_EQ(s.layout, wp::Wp5SummaryLayout::k51);
  EXPECT_EQ(s.creation_date, "11-03-91 04:12p");
  EXPECT_EQ(s.descriptive_name, name);
  EXPECT_EQ(s.descriptive_type, "TY");
  EXPECT_EQ(s.subject, "Subj");
  EXPECT_EQ(s.author, "Auth");
  EXPECT_EQ(s.typist, "Typ");
  EXPECT_EQ(s.abstract, (Bytes{'A', 'b', 's', 0xC0}));
  EXPECT_EQ(s.account, "Acct");
  EXPECT_EQ(s.keywords, "Keys");
}

TEST(Wp5Summary, FiveZeroLayoutEndsAfterTheComment) {
  const Bytes packet = wptest::Wp5SummaryStrings(
      {"March 3, 1991", std::string(70, 'D'), "Subj", "Auth", "Typ", "Comment", "NotAccount"});
  const wp::Wp5Summary s = wp::ReadWp5Summary(packet);
  EXPECT_EQ(s.layout, wp::Wp5SummaryLayout::k50);
  EXPECT_EQ(s.descriptive_name, std::string(70, 'D'));
  EXPECT_EQ(s.descriptive_type, "");
  EXPECT_EQ(s.abstract, wptest::ToBytes("Comment"));
  EXPECT_EQ(s.account, "");
  EXPECT_EQ(s.keywords, "");
}

TEST(Wp5Summary, ShortPacketsAndLongStrings) {
  // Missing strings read as empty; the last string may lack its zero byte.
  Bytes cut = wptest::Wp5SummaryStrings({"11-03-91", "Name"});
  cut.insert(cut.end(), {'S', 'u'});
  wp::Wp5Summary s = wp::ReadWp5Summary(cut);
  EXPECT_EQ(s.subject, "Su");
  EXPECT_EQ(s.author, "");
  EXPECT_EQ(s.keywords, "");
  // A string longer than 254 characters keeps 254; the next string is whole.
  const std::string long_subject(300, 's');
  s = wp::ReadWp5Summary(wptest::Wp5SummaryStrings({"1", "N", long_subject, "Author"}));
  EXPECT_EQ(s.subject, std::string(254, 's'));
  EXPECT_EQ(s.author, "Author");
  s = wp::ReadWp5Summary({});
  EXPECT_EQ(s.layout, wp::Wp5SummaryLayout::k51);
  EXPECT_EQ(s.creation_date, "");
}

// An extended character C0 n s C0 is one character of its string: a zero
// byte inside it ends nothing, and neither the cut of a long string nor the
// 5.1 split of name and type falls inside it.
TEST(Wp5Summary, ExtendedCharactersStayWhole) {
  const std::string alpha = wptest::Wp5ExtendedChar(8, 0);  // number 0
  const std::string a = wptest::Wp5ExtendedChar(0, 'A');    // set 0
  const std::string ka = wptest::Wp5ExtendedChar(11, 40);
  const struct {
    const char* what;
    Bytes packet;
    std::size_t keep;
    std::string name, type, subject, author;
  } cases[] = {
      {"a zero number and a zero set",
       wptest::Wp5SummaryStrings({"1-1-91", alpha + "B" + a, "S", "W"}), 254, alpha + "B" + a, "",
       "S", "W"},
      {"the split at 68 after a character that crosses it",
       wptest::Wp5SummaryStrings({"1-1-91", std::string(66, 'N') + ka + "TY", "S", "W"}), 254,
       std::string(66, 'N') + ka, "TY", "S", "W"},
      {"a long string cut before a character that does not fit",
       wptest::Wp5SummaryStrings({"1-1-91", "N", "sss" + ka + "t", "W"}), 5, "N", "", "sss", "W"},
      {"a C0 without its closing byte is one byte",
       wptest::Wp5SummaryStrings({"1-1-91", "N\xC0", "S", "W"}), 254, "N\xC0", "", "S", "W"},
  };
  for (const auto& c : cases) {
    const wp::Wp5Summary s = wp::ReadWp5Summary(c.packet, c.keep);
    EXPECT_EQ(s.layout, wp::Wp5SummaryLayout::k51) << c.what;
    EXPECT_EQ(s.descriptive_name, c.name) << c.what;
    EXPECT_EQ(s.descriptive_type, c.type) << c.what;
    EXPECT_EQ(s.subject, c.subject) << c.what;
    EXPECT_EQ(s.author, c.author) << c.what;
  }
}

// A 5.x file of raw blocks: each block is (next offset, four entries of
// type, length, offset).
struct RawEntry {
  std::uint16_t type;
  std::uint32_t length, offset;
};
Bytes RawBlock(std::uint32_t next, std::initializer_list<RawEntry> entries) {
  Bytes block = {0xFB, 0xFF, 5, 0, 50, 0};
  wp::AppendLe32(block, next);
  std::size_t n = 0;
  for (const RawEntry& e : entries) {
    wp::AppendLe16(block, e.type);
    wp::AppendLe32(block, e.length);
    wp::AppendLe32(block, e.offset);
    ++n;
  }
  block.resize(50, 0);
  return block;
}
Bytes Wp5File(std::uint32_t document_offset, std::initializer_list<Bytes> blocks,
              std::size_t total) {
  wptest::HeaderFields h;
  h.major_version = 0;
  h.document_area_offset = document_offset;
  Bytes out = wptest::MakeHeader(h);
  for (const Bytes& b : blocks) out.insert(out.end(), b.begin(), b.end());
  if (out.size() < total) out.resize(total, 0);
  return out;
}

struct FindCase {
  const char* what;
  Bytes file;
  wp::Wp5SummaryStatus status;
  std::uint32_t offset = 0, length = 0;
};

TEST(Wp5Prefix, FindSummaryTable) {
  using S = wp::Wp5SummaryStatus;
  const FindCase cases[] = {
      {"document area at 66, first entry the summary",
       Wp5File(66, {RawBlock(0, {{1, 10, 66}})}, 76), S::kFound, 66, 10},
      {"document area at 65: no index at all", Wp5File(65, {RawBlock(0, {{1, 10, 66}})}, 76),
       S::kNone},
      {"summary in the second block",
       Wp5File(300,
               {RawBlock(66, {{6, 1, 200}, {7, 1, 200}, {15, 1, 200}, {12, 1, 200}}),
                RawBlock(0, {{3, 1, 200}, {1, 20, 250}})},
               300),
       S::kFound, 250, 20},
      {"an empty entry first hides a later summary",
       Wp5File(300, {RawBlock(0, {{0, 0, 0}, {1, 20, 250}})}, 300), S::kNone},
      {"four other entries and no next block",
       Wp5File(300, {RawBlock(0, {{6, 1, 200}, {7, 1, 200}, {15, 1, 200}, {12, 1, 200}})}, 300),
       S::kNone},
      {"a chain that loops back to its first block",
       Wp5File(300,
               {RawBlock(66, {{6, 1, 200}, {7, 1, 200}, {15, 1, 200}, {12, 1, 200}}),
                RawBlock(16, {{6, 1, 200}, {7, 1, 200}, {15, 1, 200}, {12, 1, 200}})},
               300),
       S::kChainLoops},
      {"a block that points at itself",
       Wp5File(300, {RawBlock(16, {{6, 1, 200}, {7, 1, 200}, {15, 1, 200}, {12, 1, 200}})}, 300),
       S::kChainLoops},
      {"next block past the end of the file",
       Wp5File(300, {RawBlock(5000, {{6, 1, 200}, {7, 1, 200}, {15, 1, 200}, {12, 1, 200}})}, 300),
       S::kBlockCutShort},
      {"first block cut by the end of the file", Bytes(Wp5File(300, {}, 40)), S::kBlockCutShort},
      {"summary packet past the end of the file", Wp5File(300, {RawBlock(0, {{1, 200, 250}})}, 300),
       S::kPacketPastEnd, 250, 200},
      {"summary offset and length overflowing 32 bits",
       Wp5File(300, {RawBlock(0, {{1, 0xFFFFFFFF, 0xFFFFFFF0}})}, 300), S::kPacketPastEnd,
       0xFFFFFFF0, 0xFFFFFFFF},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.what);
    wp::FileHeader h;
    wp::ReadFileHeader(c.file, h);
    wp::MemoryReader reader(c.file);
    const auto found = wp::FindWp5Summary(reader, h, c.file.size());
    EXPECT_EQ(found.status, c.status);
    if (c.status == S::kFound || c.status == S::kPacketPastEnd) {
      EXPECT_EQ(found.offset, c.offset);
      EXPECT_EQ(found.length, c.length);
    }
  }
}

TEST(Wp5Prefix, OffsetsCountFromTheDocumentStartInAStream) {
  const Bytes doc = Wp5File(300,
                            {RawBlock(66, {{6, 1, 200}, {7, 1, 200}, {15, 1, 200}, {12, 1, 200}}),
                             RawBlock(0, {{1, 20, 250}})},
                            300);
  const Bytes stream = Concat({Bytes(1000, 'x'), doc});
  wp::FileHeader h;
  wp::ReadFileHeader(doc, h);
  wp::MemoryReader reader(stream);
  const auto found = wp::FindWp5Summary(reader, h, stream.size(), 1000);
  EXPECT_EQ(found.status, wp::Wp5SummaryStatus::kFound);
  EXPECT_EQ(found.offset, 250u);
}

TEST(Wp5Prefix, BuiltDocumentAndCorpusSummary) {
  const Bytes file = wptest::Wp5Builder()
                         .Add(6, Bytes(30, 1))
                         .Add(1, wptest::Wp5SummaryStrings({"11-03-91", "Name"}))
                         .Document("text")
                         .Build();
  wp::FileHeader h;
  wp::ReadFileHeader(file, h);
  wp::MemoryReader reader(file);
  const auto found = wp::FindWp5Summary(reader, h, file.size());
  ASSERT_EQ(found.status, wp::Wp5SummaryStatus::kFound);
  const wp::Wp5Summary s =
      wp::ReadWp5Summary(wp::ByteSpan(file).subspan(found.offset, found.length));
  EXPECT_EQ(s.descriptive_name, "Name");
}

}  // namespace

namespace {

TEST(Wp5Prefix, CorpusDocumentWithSummary) {
  WPTEST_NEEDS_CORPUS("testWordPerfect_5_1.wp");
  const Bytes file = wptest::ReadFile(wptest::CorpusPath("testWordPerfect_5_1.wp"));
  wp::FileHeader h;
  ASSERT_EQ(wp::ReadFileHeader(file, h), 16u);
  wp::MemoryReader reader(file);
  const auto found = wp::FindWp5Summary(reader, h, file.size());
  ASSERT_EQ(found.status, wp::Wp5SummaryStatus::kFound);
  EXPECT_EQ(found.offset, 483u);
  EXPECT_EQ(found.length, 159u);
  const wp::Wp5Summary s =
      wp::ReadWp5Summary(wp::ByteSpan(file).subspan(found.offset, found.length));
  // A creation date of blanks only: the 5.1 layout.
  EXPECT_EQ(s.layout, wp::Wp5SummaryLayout::k51);
  EXPECT_EQ(s.descriptive_name.size(), 68u);
  EXPECT_EQ(s.descriptive_name.rfind("REPORT TITLE:  Western Gulf of Alaska", 0), 0u);
  EXPECT_EQ(s.author, "Beth Burkhard");
  EXPECT_EQ(s.typist, "Beth Burkhard");
  EXPECT_TRUE(s.abstract.empty());
}

TEST(Wp5Prefix, CorpusDocumentsWithoutSummary) {
  WPTEST_NEEDS_CORPUS("testWordPerfect_50.doc", "testWordPerfect_51_52.doc", "WP5DOC.WPD");
  for (const char* name : {"testWordPerfect_50.doc", "testWordPerfect_51_52.doc", "WP5DOC.WPD"}) {
    SCOPED_TRACE(name);
    const Bytes file = wptest::ReadFile(wptest::CorpusPath(name));
    wp::FileHeader h;
    ASSERT_EQ(wp::ReadFileHeader(file, h), 16u);
    wp::MemoryReader reader(file);
    EXPECT_EQ(wp::FindWp5Summary(reader, h, file.size()).status, wp::Wp5SummaryStatus::kNone);
  }
}

}  // namespace
