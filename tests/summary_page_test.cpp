#include "viewer/render/summary_page.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/charset.h"
#include "formats/wp5_prefix.h"
#include "runtime/file_system.h"
#include "tests/support/corpus.h"
#include "tests/support/file_checks.h"
#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"

namespace {

using wp::Bytes;
using wp::SummaryPageResult;
using wptest::Concat;
using wptest::SummaryRecord;
using wptest::SummaryText;
using wptest::SummaryUnits;

constexpr wp::SummaryDate kFileDate = {2021, 3, 7};

struct Shown {
  SummaryPageResult result = SummaryPageResult::kNoSummary;
  // Every row of the page in UTF-8 without trailing blanks.
  std::vector<std::string> rows;
  std::string title;
  std::string label;
  // The rows up to the last one holding text.
  std::vector<std::string> Text() const {
    std::vector<std::string> text = rows;
    while (!text.empty() && text.back().empty()) text.pop_back();
    return text;
  }
};

struct ShowOptions {
  int line_width = 75;
  int page_width = 80;
  int screen_rows = 25;
  wp::SummaryDate file_date = kFileDate;
};

// Renders the summary of the document `file` into a page that holds
// "untouched" in its first row beforehand.
Shown Show(const Bytes& file, const ShowOptions& options = {}) {
  wp::MemoryReader reader(file);
  wp::FileHeader header;
  wp::ReadFileHeader(file, header);
  std::optional<wp::PacketIndex> index;
  if (wp::IsWp6Document(header) && reader.Seek(wp::kFileHeaderSize)) {
    auto read =
        wp::ReadPacketIndex(reader, header, wp::ExtensionMode::kSkip, wp::ReadStyle::kCounted);
    if (read.status == wp::IndexStatus::kOk) index = std::move(read.index);
  }
  wp::SummarySource source;
  source.reader = &reader;
  source.header = header;
  source.index = index ? &*index : nullptr;
  source.stream_size = file.size();
  source.file_date = options.file_date;

  wp::ScreenPage page(options.screen_rows, options.page_width);
  int row = 1;
  wp::WriteRow(page, U"untouched", row);
  page.SetTitle("File: before");
  std::vector<std::uint8_t> storage(wp::kSummaryReadLimit);
  Shown shown;
  shown.result = wp::RenderSummary(source, "report.wpd",
                                   {options.line_width, options.screen_rows - 2}, storage, page);
  for (int r = 1; r <= page.rows(); ++r) {
    std::string text;
    wp::AppendRowUtf8(page, r, text);
    shown.rows.push_back(text);
  }
  shown.title = page.title();
  shown.label = page.label();
  return shown;
}

Bytes Wp6WithSummary(const Bytes& packet) {
  wptest::Wp6Builder builder;
  builder.Add(wp::kPacketSummary, packet);
  builder.Document("Body text.");
  return builder.Build();
}

Bytes Wp5WithSummary(const Bytes& packet) {
  wptest::Wp5Builder builder;
  builder.Add(wp::kWp5PacketSummary, packet);
  builder.Document("Body text.");
  return builder.Build();
}

std::string Letters(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('a' + i % 26));
  return text;
}

std::string Cp437Text(std::string_view bytes) {
  std::string out;
  for (char c : bytes) wp::AppendUtf8(out, wp::Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::vector<std::size_t> Lengths(const std::vector<std::string>& rows) {
  std::vector<std::size_t> lengths;
  for (const auto& r : rows) lengths.push_back(r.size());
  return lengths;
}

// ---- 6.0 ----

TEST(Wp6SummaryPage, OneAuthorFieldTitledAndUnlabelled) {
  const Shown shown = Show(Wp6WithSummary(SummaryRecord(5, "Author", SummaryText("Kowalski"))));
  ASSERT_EQ(shown.result, SummaryPageResult::kMade);
  EXPECT_EQ(shown.title, "SUMMARY for report.wpd");
  EXPECT_EQ(shown.label, "");
  EXPECT_EQ(shown.Text(), std::vector<std::string>{"AUTHOR          : Kowalski"});
}

TEST(Wp6SummaryPage, TextWrapsAtTheLineWidth) {
  const std::string text = Letters(200);
  const struct {
    int line_width;
    std::vector<std::size_t> lengths;
  } cases[] = {
      {75, {75, 75, 68}},  // the name and 57 characters, then 75 a line
      {40, {40, 40, 40, 40, 40, 18}},
      {80, {80, 80, 58}},
      {18, {19, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18}},  // the name alone fills it
      {10, {19}},  // narrower than the name: one character, then lines of 10
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line_width);
    const Shown shown =
        Show(Wp6WithSummary(SummaryRecord(1, "Abstract", SummaryText(text))), {c.line_width});
    const auto rows = shown.Text();
    std::vector<std::size_t> lengths = Lengths(rows);
    if (lengths.size() > c.lengths.size()) lengths.resize(c.lengths.size());
    EXPECT_EQ(lengths, c.lengths);
    // Nothing lost or repeated at the cuts.
    std::string joined = rows[0].substr(18);
    for (std::size_t i = 1; i < rows.size(); ++i) joined += rows[i];
    EXPECT_EQ(joined, text.substr(0, joined.size()));
    if (c.line_width >= 18) {
      EXPECT_EQ(joined, text);
    }
  }
}

TEST(Wp6SummaryPage, NarrowLineWidthStillShowsTheWholeFieldInLinesOfThatWidth) {
  const Shown shown =
      Show(Wp6WithSummary(SummaryRecord(1, "Abstract", SummaryText(Letters(41)))), {10});
  EXPECT_EQ(shown.Text(), (std::vector<std::string>{"ABSTRACT        : a", "bcdefghijk",
                                                    "lmnopqrstu", "vwxyzabcde", "fghijklmno"}));
}

TEST(SummaryPage, FieldsWrapAtWordsAndShowWhole) {
  const std::string comments =
      "Customized Templates for Business Presentations and Reports of the Quarter";
  const std::string name = "Final report of the committee on the reorganisation of the archives";
  const Bytes wp5 = wptest::Wp5SummaryStrings({"11-03-91 04:12p   ",
                                               name + std::string(68 - name.size(), ' ') + "Memo  ",
                                               "", "", "", "", "", ""});
  const struct {
    const char* what;
    Bytes file;
    std::size_t first_row;
    std::vector<std::string> rows;
  } cases[] = {
      {"6.0 field",
       Wp6WithSummary(SummaryRecord(13, "Comments", SummaryText(comments))),
       0,
       {"COMMENTS        : Customized Templates for Business Presentations and",
        "Reports of the Quarter"}},
      {"5.1 descriptive name past the page width",
       Wp5WithSummary(wp5),
       1,
       {"Document Name :  Final report of the committee on the reorganisation of the", "archives"}},
  };
  for (const auto& c : cases) {
    const auto rows = Show(c.file).Text();
    ASSERT_GE(rows.size(), c.first_row + c.rows.size()) << c.what;
    EXPECT_EQ(std::vector<std::string>(
                  rows.begin() + static_cast<std::ptrdiff_t>(c.first_row),
                  rows.begin() + static_cast<std::ptrdiff_t>(c.first_row + c.rows.size())),
              c.rows)
        << c.what;
  }
}

TEST(Wp6SummaryPage, RevisionDateComesFromTheFileItself) {
  // The record holds another date and is even marked as text.
  const Bytes packet =
      Concat({SummaryRecord(39, "Revision Date", wptest::SummaryDateContent(1990, 1, 2), 4),
              SummaryRecord(39, "Revision Date", SummaryText("stored text"))});
  wptest::TempDir dir;
  const std::string path = dir / "report.wpd";
  wptest::WriteFile(path, Wp6WithSummary(packet));
  const std::time_t when = 1572868800;  // 2019-11-04 12:00:00 UTC
  wptest::SetModificationTime(path, when);
  std::tm local{};
  ASSERT_NE(localtime_r(&when, &local), nullptr);
  const std::string expected =
      "REVISION DATE   : " + wp::FormatSummaryDate(static_cast<unsigned>(local.tm_year + 1900),
                                                   static_cast<unsigned>(local.tm_mon + 1),
                                                   static_cast<unsigned>(local.tm_mday));
  const auto entry = wp::HostFileSystem().Stat(path);
  ASSERT_TRUE(entry.has_value());
  ShowOptions options;
  options.file_date = wp::DateOfPackedTime(entry->packed_time);
  const Shown shown = Show(wptest::ReadFile(path), options);
  EXPECT_EQ(shown.Text(), (std::vector<std::string>{expected, expected}));
}

TEST(Wp6SummaryPage, DateRecordsShowTheirStoredDate) {
  const Bytes packet = Concat({
      SummaryRecord(5, "Author", wptest::SummaryDateContent(1993, 5, 7), 4),
      SummaryRecord(14, "Creation Date", wptest::SummaryDateContent(1994, 12, 31), 4),
      // Too short to hold a date: the name alone.
      SummaryRecord(15, "Date Completed", SummaryUnits({1994}), 4),
  });
  EXPECT_EQ(Show(Wp6WithSummary(packet)).Text(),
            (std::vector<std::string>{"AUTHOR          : 1993/05/07",
                                      "CREATION DATE   : 1994/12/31", "DATE COMPLETED  :"}));
}

TEST(Wp6SummaryPage, SummaryCharactersOnScreen) {
  const struct {
    const char* what;
    Bytes units;
    std::vector<std::string> rows;
  } cases[] = {
      {"plain ASCII and a blank", SummaryUnits({'A', ' ', '~', 0}), {"SUBJECT         : A ~"}},
      {"6.0 single-byte letters",
       SummaryUnits({0x01, 0x0A, 0x20, 0x1B, 0}),
       {"SUBJECT         : åã Ö"}},
      {"spaces and hyphens",
       SummaryUnits({'a', 0x80, 'b', 0x81, 'c', 0x83, 0x84, 0x85, 0}),
       {"SUBJECT         : a b c---"}},
      {"bold codes neither show nor swallow the text",
       SummaryUnits({0xF2, 0x0C, 0xF2, 'b', 'o', 'l', 'd', 0xF3, 0x0C, 0xF3, '!', 0}),
       {"SUBJECT         : bold!"}},
      {"a variable-length code is stepped over by its size",
       SummaryUnits({'x', 0xD4, 0x01, 0x05, 0x00, 'h', 'y', 0}),
       {"SUBJECT         : xy"}},
      {"bytes without meaning",
       SummaryUnits({0x7F, 0x82, 0x86, 0xCF, 0xFF, 'z', 0}),
       {"SUBJECT         : z"}},
      {"characters of other sets",
       SummaryUnits({0x0117, 0x0303, 0x0612, 0x090A, 0x0E01, 0}),
       {"SUBJECT         : ß█∑ך¿"}},
      {"other high bytes are nothing",
       SummaryUnits({0x0F41, 0xF841, 0xFF41, 'k', 0}),
       {"SUBJECT         : k"}},
      {"a hard return starts a new line at column 1",
       SummaryUnits({'o', 'n', 'e', 0xF90A, 't', 'w', 'o', 0xF90A, 0xF90A, 'x', 0}),
       {"SUBJECT         : one", "two", "", "x"}},
      {"a hard return at the end writes the line, no empty line follows",
       SummaryUnits({'e', 0xF90A, 0}),
       {"SUBJECT         : e"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes packet =
        Concat({SummaryRecord(46, "Subject", c.units), SummaryRecord(5, "", SummaryText("Next"))});
    std::vector<std::string> expected = c.rows;
    expected.push_back("AUTHOR          : Next");
    EXPECT_EQ(Show(Wp6WithSummary(packet)).Text(), expected);
  }
}

TEST(Wp6SummaryPage, UnknownIdentifiersShowWithoutAName) {
  const Bytes packet = Concat({SummaryRecord(0, "", SummaryText("zero")),
                               SummaryRecord(52, "Custom", SummaryText("fifty-two"))});
  EXPECT_EQ(Show(Wp6WithSummary(packet)).Text(),
            (std::vector<std::string>{"                : zero", "                : fifty-two"}));
}

TEST(Wp6SummaryPage, BadRecordsEndTheWalkOrTheField) {
  const struct {
    const char* what;
    Bytes packet;
    std::vector<std::string> rows;
  } cases[] = {
      {"a record of length 0 ends the walk",
       Concat({SummaryRecord(5, "", SummaryText("A")),
               SummaryRecord(46, "", SummaryText("S"), 0, 0),
               SummaryRecord(48, "", SummaryText("T"))}),
       {"AUTHOR          : A"}},
      {"a record of length 5 ends the walk",
       Concat(
           {SummaryRecord(5, "", SummaryText("A")), SummaryRecord(46, "", SummaryText("S"), 0, 5)}),
       {"AUTHOR          : A"}},
      {"a record longer than the packet is cut at its end",
       SummaryRecord(5, "", SummaryUnits({'l', 'o', 'n', 'g'}), 0, 400),
       {"AUTHOR          : long"}},
      {"text running past its record stops at the record's end",
       Concat({SummaryRecord(5, "", SummaryUnits({'a', 'b'})),
               SummaryRecord(48, "", SummaryText("T"))}),
       {"AUTHOR          : ab", "TYPIST          : T"}},
      {"a variable-length code longer than the record stops the field",
       Concat({SummaryRecord(5, "", SummaryUnits({'a', 0xD4, 0x01, 0x40, 0x00, 'b', 0})),
               SummaryRecord(48, "", SummaryText("T"))}),
       {"AUTHOR          : a", "TYPIST          : T"}},
      {"a fixed-length code cut by the record stops the field",
       Concat({SummaryRecord(5, "", SummaryUnits({'a', 0xFD, 1})),
               SummaryRecord(48, "", SummaryText("T"))}),
       {"AUTHOR          : a", "TYPIST          : T"}},
      {"a stored name without its zero unit leaves no content",
       SummaryRecord(5, "", {}, 0, 8),  // the name's zero unit only
       {"AUTHOR          :"}},
      {"a record head cut by the end of the packet", Bytes{12, 0, 5}, {}},
      {"an empty packet", Bytes{}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Shown shown = Show(Wp6WithSummary(c.packet));
    EXPECT_EQ(shown.result, SummaryPageResult::kMade);
    EXPECT_EQ(shown.Text(), c.rows);
  }
}

TEST(Wp6SummaryPage, PacketPastTheEndOfTheFileShowsWhatIsThere) {
  wptest::Wp6Builder builder;
  builder.Add(
      wptest::MakePacket(wp::kPacketSummary, SummaryRecord(5, "", SummaryText("Here")), 5000));
  const Shown shown = Show(builder.Build());
  EXPECT_EQ(shown.result, SummaryPageResult::kMade);
  EXPECT_EQ(shown.Text(), std::vector<std::string>{"AUTHOR          : Here"});
}

TEST(Wp6SummaryPage, OnlyTheFirst20000BytesAreRead) {
  // A record whose stored name is so long that the next record begins at
  // byte `second_at`.
  for (const std::size_t second_at : {std::size_t{19990}, std::size_t{20002}}) {
    SCOPED_TRACE(second_at);
    const std::string name(second_at / 2 - 3 - 1 - 2, 'n');
    const Bytes first = SummaryRecord(5, name, SummaryText("A"));
    ASSERT_EQ(first.size(), second_at);
    const Shown shown =
        Show(Wp6WithSummary(Concat({first, SummaryRecord(48, "", SummaryText("T"))})));
    std::vector<std::string> expected = {"AUTHOR          : A"};
    if (second_at + 6 <= wp::kSummaryReadLimit) expected.push_back("TYPIST          : T");
    EXPECT_EQ(shown.Text(), expected);
  }
}

TEST(Wp6SummaryPage, FieldsThatDoNotFitAreNotShown) {
  Bytes packet;
  for (int i = 0; i < 30; ++i) {
    const Bytes record = SummaryRecord(5, "", SummaryText("A" + std::to_string(i)));
    packet.insert(packet.end(), record.begin(), record.end());
  }
  const Shown shown = Show(Wp6WithSummary(packet));
  ASSERT_EQ(shown.rows.size(), 25u);
  EXPECT_EQ(shown.rows[22], "AUTHOR          : A22");
  EXPECT_EQ(shown.rows[23], "");
  EXPECT_EQ(shown.rows[24], "");

  // A long field at the bottom stops at the last text row, hard returns too.
  Bytes tail;
  for (int i = 0; i < 21; ++i) {
    const Bytes record = SummaryRecord(5, "", SummaryText("A"));
    tail.insert(tail.end(), record.begin(), record.end());
  }
  Bytes units = SummaryText(Letters(300));
  units.insert(units.end() - 2, {0x0A, 0xF9, 0x0A, 0xF9, 'x', 0});
  const Bytes last = SummaryRecord(1, "", units);
  const Shown full = Show(Wp6WithSummary(Concat({tail, last})));
  EXPECT_EQ(full.rows[21].size(), 75u);
  EXPECT_EQ(full.rows[22], Letters(132).substr(57));
  EXPECT_EQ(full.rows[23], "");
}

TEST(Wp6SummaryPage, NoSummaryLeavesThePageUntouched) {
  wptest::Wp6Builder builder;
  builder.Add(8, Bytes{1, 2, 3});
  builder.Document("Body");
  const Shown shown = Show(builder.Build());
  EXPECT_EQ(shown.result, SummaryPageResult::kNoSummary);
  EXPECT_EQ(shown.rows[0], "untouched");
  EXPECT_EQ(shown.title, "File: before");
}

TEST(Wp6SummaryPage, TheFirstSummaryPacketIsShown) {
  wptest::Wp6Builder builder;
  builder.Add(wp::kPacketSummary, SummaryRecord(5, "", SummaryText("first")));
  builder.Add(wp::kPacketSummary, SummaryRecord(5, "", SummaryText("second")));
  EXPECT_EQ(Show(builder.Build()).Text(), std::vector<std::string>{"AUTHOR          : first"});
}

// ---- 5.x ----

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

TEST(Wp5SummaryPage, FiveOneLayoutWithAWrappedAbstract) {
  const Bytes packet = wptest::Wp5SummaryStrings({
      "11-03-91 04:12p   ",
      Padded("Quarterly report", 68) + "Memo  ",
      "Sales ",
      "J. Smith",
      "RT",
      Letters(200),
      "Acct 7",
      "sales, report",
  });
  const Shown shown = Show(Wp5WithSummary(packet));
  ASSERT_EQ(shown.result, SummaryPageResult::kMade);
  EXPECT_EQ(shown.title, "SUMMARY for report.wpd");
  const std::string abstract = Letters(200);
  EXPECT_EQ(shown.Text(), (std::vector<std::string>{
                              "Creation date :  11-03-91 04:12p",
                              "Document Name :  Quarterly report",
                              "Document Type :  Memo",
                              "Subject       :  Sales",
                              "Author        :  J. Smith",
                              "Typist        :  RT",
                              "Abstract--",
                              abstract.substr(0, 76),
                              abstract.substr(76, 76),
                              abstract.substr(152),
                              "Account       :  Acct 7",
                              "Keywords      :  sales, report",
                          }));
}

// Extended characters in the strings are shown as the text shows them, not
// byte by byte; one with a zero byte inside does not end its string.
TEST(Wp5SummaryPage, ExtendedCharactersInTheStrings) {
  using wptest::Wp5ExtendedChar;
  const Bytes packet = wptest::Wp5SummaryStrings({
      "11-03-91 04:12p",
      Padded(Wp5ExtendedChar(10, 14) + Wp5ExtendedChar(8, 0) + "x" + Wp5ExtendedChar(12, 35), 68) +
          "M" + Wp5ExtendedChar(1, 23),
      "Sales",
      "J" + Wp5ExtendedChar(8, 1),
      "RT",
      "",
      "",
      "",
  });
  const auto rows = Show(Wp5WithSummary(packet)).Text();
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.begin() + 5),
            (std::vector<std::string>{"Document Name :  ЖΑx¿", "Document Type :  Mß",
                                      "Subject       :  Sales", "Author        :  Jα"}));
}

TEST(Wp5SummaryPage, FiveZeroLayout) {
  const Bytes packet = wptest::Wp5SummaryStrings(
      {"March 3, 1991", "LETTER.DOC", "Acme account", "Ann", "Bob", "A comment", "not shown"});
  EXPECT_EQ(
      Show(Wp5WithSummary(packet)).Text(),
      (std::vector<std::string>{"Creation date :  March 3, 1991", "Desc. Filename:  LETTER.DOC",
                                "Subj/Account  :  Acme account", "Author        :  Ann",
                                "Typist        :  Bob", "Comment --", "A comment"}));
}

TEST(Wp5SummaryPage, AbstractWrapWidths) {
  const struct {
    int line_width;
    int page_width;
    std::vector<std::size_t> lengths;
  } cases[] = {
      {75, 80, {76, 76, 48}},
      {10, 80, {11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11}},
      {80, 80, {80, 80, 40}},  // never wider than the page
      {99, 132, {100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line_width);
    const Bytes packet =
        wptest::Wp5SummaryStrings({"1-1-91", "", "", "", "", Letters(200), "", ""});
    ShowOptions options;
    options.line_width = c.line_width;
    options.page_width = c.page_width;
    const auto rows = Show(Wp5WithSummary(packet), options).rows;
    std::vector<std::size_t> lengths;
    std::string joined;
    for (std::size_t r = 7; r < 23 && !rows[r].empty() && rows[r][0] != 'A'; ++r) {
      lengths.push_back(rows[r].size());
      joined += rows[r];
    }
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(joined, Letters(200).substr(0, joined.size()));
  }
}

TEST(Wp5SummaryPage, AbstractBytesOnScreen) {
  const struct {
    const char* what;
    std::string abstract;
    std::vector<std::string> rows;
  } cases[] = {
      {"line ends are written even when empty",
       "ab\x0A\x0D"
       "cd\x0D",
       {"ab", "", "cd"}},
      {"soft hyphen nothing, hyphens shown",
       "a\xAC"
       "b\xA9"
       "c\xAA"
       "d\xAD"
       "e",
       {"ab-c-d-e"}},
      {"an extended character", "x\xC0\x17\x01\xC0y\xC0\x03\x03\xC0", {"xßy█"}},
      {"a character of an unmapped set", "\xC0\x41\x02\xC0", {"¿"}},
      {"characters beyond code page 437", "\xC0\x4D\x01\xC0\xC0\x0E\x0A\xC0", {"ãЖ"}},
      {"fixed-length codes are passed",
       "a\xC1\x01\x02\x03\x04\x05\x06\x07\xC1"
       "b\xC3\x01\xC3"
       "c",
       {"abc"}},
      {"variable-length codes are passed by their length",
       "a\xD0\x01\x01\x01" + std::string(257, 'q') + "b",
       {"ab"}},
      {"other bytes are screen characters",
       "\x01\x7F\x80\xC8\xBF",
       {Cp437Text("\x01\x7F\x80\xC8\xBF")}},
      {"a variable-length code running past the abstract ends it",
       std::string("a\xD0\x01\x88\x13", 5),
       {"a"}},
      {"an extended character cut by the end of the abstract", "a\xC0\x17", {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes packet =
        wptest::Wp5SummaryStrings({"1-1-91", "", "", "", "", c.abstract, "acc", "key"});
    const auto rows = Show(Wp5WithSummary(packet)).Text();
    ASSERT_GE(rows.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 7, rows.end() - 2), c.rows);
    EXPECT_EQ(rows[rows.size() - 2], "Account       :  acc");
    EXPECT_EQ(rows.back(), "Keywords      :  key");
  }
}

TEST(Wp5SummaryPage, MissingStringsShowTheirLabelsAlone) {
  const Bytes packet = wptest::Wp5SummaryStrings({"11-03-91", "Name"});
  EXPECT_EQ(Show(Wp5WithSummary(packet)).Text(),
            (std::vector<std::string>{"Creation date :  11-03-91", "Document Name :  Name",
                                      "Document Type :", "Subject       :", "Author        :",
                                      "Typist        :", "Abstract--",
                                      "Account       :", "Keywords      :"}));
}

TEST(Wp5SummaryPage, ALongAbstractStopsAtTheLastTextRow) {
  std::string abstract;
  for (int i = 0; i < 40; ++i) abstract += "line\x0A";
  const Bytes packet = wptest::Wp5SummaryStrings({"1-1-91", "", "", "", "", abstract, "a", "k"});
  const Shown shown = Show(Wp5WithSummary(packet));
  EXPECT_EQ(shown.rows[22], "line");
  EXPECT_EQ(shown.rows[23], "");
  EXPECT_EQ(shown.rows[24], "");
}

TEST(Wp5SummaryPage, DocumentsWithoutAUsableSummaryGetNoPage) {
  wptest::Wp5Builder looping;
  for (std::uint16_t type : {6, 7, 15, 12}) looping.Add(type, Bytes{1, 2, 3});
  looping.LoopChain();
  wptest::Wp5Builder other;
  other.Add(6, Bytes{1, 2, 3});
  wptest::HeaderFields low;
  low.major_version = 0;
  low.document_area_offset = 65;
  const Bytes no_index = Concat({wptest::MakeHeader(low), Bytes(60, 0)});
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"a chain that loops", looping.Build()},
      {"no summary packet", other.Build()},
      {"document area at 65", no_index},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Shown shown = Show(c.file);
    EXPECT_EQ(shown.result, SummaryPageResult::kNoSummary);
    EXPECT_EQ(shown.rows[0], "untouched");
  }
}

TEST(Wp5SummaryPage, PacketPastTheEndOfTheFileShowsWhatIsThere) {
  wptest::Wp5Builder builder;
  wptest::Wp5Packet packet;
  packet.type = wp::kWp5PacketSummary;
  packet.data = wptest::Wp5SummaryStrings({"11-03-91", "Name"});
  packet.length = 3000;
  builder.Add(packet);
  const Shown shown = Show(builder.Build());
  EXPECT_EQ(shown.result, SummaryPageResult::kMade);
  EXPECT_EQ(shown.rows[1], "Document Name :  Name");
}

// ---- failures and real files ----

class FailingReader : public wp::ByteReader {
 public:
  explicit FailingReader(const Bytes& bytes, int reads_before_failure)
      : inner_(bytes), reads_left_(reads_before_failure) {}
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override {
    if (reads_left_-- <= 0) return -1;
    return inner_.Read(buffer);
  }
  bool Seek(std::uint64_t offset) override { return inner_.Seek(offset); }
  int last_error() const override { return 5; }

 private:
  wp::MemoryReader inner_;
  int reads_left_;
};

TEST(SummaryPage, AReadFailureLeavesThePageUntouched) {
  const Bytes wp6 = Wp6WithSummary(SummaryRecord(5, "", SummaryText("A")));
  const Bytes wp5 = Wp5WithSummary(wptest::Wp5SummaryStrings({"1-1-91"}));
  wp::MemoryReader index_reader(wp6);
  wp::FileHeader header6;
  wp::ReadFileHeader(wp6, header6);
  ASSERT_TRUE(index_reader.Seek(wp::kFileHeaderSize));
  const auto index =
      wp::ReadPacketIndex(index_reader, header6, wp::ExtensionMode::kSkip, wp::ReadStyle::kCounted);
  ASSERT_EQ(index.status, wp::IndexStatus::kOk);
  wp::FileHeader header5;
  wp::ReadFileHeader(wp5, header5);

  const struct {
    const char* what;
    const Bytes& file;
    wp::FileHeader header;
    const wp::PacketIndex* index;
    int reads;
  } cases[] = {
      {"6.0 packet", wp6, header6, &index.index, 0},
      {"5.x index block", wp5, header5, nullptr, 0},
      {"5.x packet", wp5, header5, nullptr, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FailingReader reader(c.file, c.reads);
    wp::SummarySource source;
    source.reader = &reader;
    source.header = c.header;
    source.index = c.index;
    source.stream_size = c.file.size();
    wp::ScreenPage page(25, 80);
    int row = 1;
    wp::WriteRow(page, U"untouched", row);
    std::vector<std::uint8_t> storage(wp::kSummaryReadLimit);
    EXPECT_EQ(wp::RenderSummary(source, "x", {}, storage, page), SummaryPageResult::kReadFailed);
    EXPECT_EQ(wp::ReadRow(page, 1).substr(0, 9), U"untouched");
  }
}

TEST(SummaryPage, ArbitraryPacketBytesAlwaysGiveAPageWithinItsTextRows) {
  // Packets of pseudo-random bytes, biased towards the values that open
  // codes and records, in both generations.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  const std::uint8_t favourites[] = {0, 0, 0xF9, 0x0A, 0xD0, 0xC0, 0xF0, 0xFF, 4, 39, 6, 1};
  for (int round = 0; round < 300; ++round) {
    Bytes packet(static_cast<std::size_t>(next()) * 4);
    for (auto& b : packet) b = next() < 96 ? favourites[next() % std::size(favourites)] : next();
    for (const bool wp6 : {true, false}) {
      const Shown shown = Show(wp6 ? Wp6WithSummary(packet) : Wp5WithSummary(packet));
      ASSERT_EQ(shown.result, SummaryPageResult::kMade) << round;
      EXPECT_EQ(shown.rows[23], "") << round;
      EXPECT_EQ(shown.rows[24], "") << round;
    }
  }
}

TEST(SummaryPage, DateOfPackedTime) {
  EXPECT_EQ(wp::FormatSummaryDate(wp::DateOfPackedTime(0x00210000).year,
                                  wp::DateOfPackedTime(0x00210000).month,
                                  wp::DateOfPackedTime(0x00210000).day),
            "1980/01/01");
  const wp::SummaryDate d = wp::DateOfPackedTime((39u << 25) | (11u << 21) | (4u << 16) | 0x6000);
  EXPECT_EQ(d.year, 2019);
  EXPECT_EQ(d.month, 11);
  EXPECT_EQ(d.day, 4);
}

TEST(SummaryPage, CorpusDocumentsRenderTheirSummaries) {
  WPTEST_NEEDS_CORPUS();
  const auto manifest = wptest::ReadCorpusManifest();
  ASSERT_FALSE(manifest.empty());
  int made = 0;
  for (const auto& row : manifest) {
    const std::string& name = row[0];
    SCOPED_TRACE(name);
    const Bytes file = wptest::ReadFile(wptest::CorpusPath(name));
    wp::FileHeader header;
    if (wp::ReadFileHeader(file, header) < wp::kFileHeaderSize || !wp::HasWpSignature(header) ||
        !wp::IsWpDocument(header) || wp::IsPasswordProtected(header)) {
      continue;
    }
    const bool has_summary =
        row.size() > 11 && (row[11].find("summary(t18)") != std::string::npos ||
                            row[11].find("SUMMARY packet") != std::string::npos);
    const Shown shown = Show(file);
    if (has_summary) {
      EXPECT_EQ(shown.result, SummaryPageResult::kMade);
      ++made;
    } else {
      EXPECT_EQ(shown.result, SummaryPageResult::kNoSummary);
    }
    if (shown.result == SummaryPageResult::kMade) {
      EXPECT_EQ(shown.rows[23], "");
      EXPECT_EQ(shown.rows[24], "");
    }
  }
  EXPECT_GT(made, 0);
}

}  // namespace
