#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/merge_codes.h"
#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"
#include "tools/summary-merger/command_line.h"
#include "tools/summary-merger/export_format.h"
#include "tools/summary-merger/merge_format.h"
#include "tools/summary-merger/merger.h"
#include "tools/summary-merger/volume_label.h"

namespace {

using wp::Bytes;
using wptest::Concat;
using wptest::SummaryRecord;
using wptest::SummaryText;
using wptest::SummaryUnits;
namespace g = wp::garnelot;
const Bytes& kFieldAndReturn = wptest::kMergeFieldAndReturn;
const Bytes& kHardReturn = wptest::kMergeHardReturn;
const Bytes& kRecordAndPageEnd = wptest::kMergeRecordAndPageEnd;

Bytes Encode(std::string_view text) {
  Bytes out;
  g::MergeTextEncode(text, out);
  return out;
}

TEST(MergeText, EncodeTable) {
  const std::pair<std::string, Bytes> cases[] = {
      {"/docs/", {0x2F, 0x64, 0x6F, 0x63, 0x73, 0x2F}},
      {"C:\\DOCS\\", {0x43, 0x3A, 0x5C, 0x44, 0x4F, 0x43, 0x53, 0x5C}},
      {"a b", {0x61, 0x80, 0x62}},
      {"\x7F", {0x7F}},
      {"\x21", {0x21}},
      {"\x82", {0xF0, 0x29, 0x01, 0xF0}},
      {std::string(1, '\0'), {0xF0, 0x00, 0x00, 0xF0}},
      {"\x01", {0xF0, 0x07, 0x05, 0xF0}},
      {"\x1F", {0xF0, 0x1E, 0x06, 0xF0}},
      {"\x80", {0xF0, 0x26, 0x01, 0xF0}},
      {"\x98", {0xF0, 0x8B, 0x01, 0xF0}},
      {"\xE1", {0xF0, 0x17, 0x01, 0xF0}},
      {"\xFE", {0xF0, 0x02, 0x04, 0xF0}},
      {"\xFF", {0xF0, 0xFF, 0x00, 0xF0}},
      {"", {}},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(Encode(text), bytes) << text;
}

TEST(MergeText, FieldAndRecordEnds) {
  Bytes out;
  g::EndField(out);
  EXPECT_EQ(out, kFieldAndReturn);
  out.clear();
  g::EndRecord(out);
  EXPECT_EQ(out, kRecordAndPageEnd);
  EXPECT_EQ(Bytes(g::kNewFileStart.begin(), g::kNewFileStart.end()),
            (Bytes{0xFF, 0x57, 0x50, 0x43, 0x1E, 0x00, 0x00, 0x00, 0x01, 0x0A,
                   0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00,
                   0x00, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

struct SummaryTextCase {
  const char* what;
  Bytes content;
  Bytes expected;
};

TEST(MergeText, SummaryToMergeTextTable) {
  const SummaryTextCase cases[] = {
      {"ascii with a blank", SummaryText("A B"), {0x41, 0x80, 0x42}},
      {"control and single-byte codes as they are",
       SummaryUnits({0x01, 0x7F, 0x83, 0xCF, 0}),
       {0x01, 0x7F, 0x83, 0xCF}},
      {"extended character",
       SummaryUnits({0x0117, 0x0E41, 0}),
       {0xF0, 0x17, 0x01, 0xF0, 0xF0, 0x41, 0x0E, 0xF0}},
      {"hard return", SummaryUnits({'a', 0xF90A, 'b', 0}), Concat({{'a'}, kHardReturn, {'b'}})},
      {"byte FF and unknown high bytes give nothing",
       SummaryUnits({0xFF, 0x0F41, 0xF90B, 'x', 0}),
       {'x'}},
      {"variable-length code copied by its size",
       SummaryUnits({0xD4, 0x01, 0x06, 0x00, 0x09, 0xD4, 'z', 0}),
       {0xD4, 0x01, 0x06, 0x00, 0x09, 0xD4, 'z'}},
      {"field and record ends left out, they would split the record",
       SummaryUnits({'a',  0xDE, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0xDE, 'b',
                     0xDE, 0x0D, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0xDE, 'c',  0}),
       {'a', 'b', 'c'}},
      {"other merge codes copied",
       SummaryUnits({0xDE, 0x01, 0x06, 0x00, 0x09, 0xDE, 0}),
       {0xDE, 0x01, 0x06, 0x00, 0x09, 0xDE}},
      {"fixed-length code copied by its length",
       SummaryUnits({0xF2, 0x0C, 0xF2, 'b', 0}),
       {0xF2, 0x0C, 0xF2, 'b'}},
      {"a code running past the record ends the text",
       SummaryUnits({'k', 0xD4, 0x01, 0x40, 0x00, 0x09, 0xD4}),
       {'k'}},
      {"text ends at the zero unit", SummaryUnits({'a', 0, 'b', 0}), {'a'}},
      {"text without zero unit ends with the record", SummaryUnits({'a', 'b'}), {'a', 'b'}},
  };
  for (const SummaryTextCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes packet = SummaryRecord(46, "Subject", c.content);
    const auto fields = wp::ReadSummaryFields(packet);
    ASSERT_EQ(fields.size(), 1u);
    Bytes out;
    g::SummaryToMergeText(packet, fields[0], out);
    EXPECT_EQ(out, c.expected);
  }
}

Bytes Top(const Bytes& block) {
  Bytes out;
  g::TopOfFileText(block, out);
  return out;
}

struct TopCase {
  const char* what;
  Bytes block;
  Bytes expected;
};

TEST(TopOfFile, Table) {
  const Bytes hidden = {'a', 0xF1, 0, 0, 0, 0xF1, 'h', 0xF1, 1, 0, 0, 0xF1, 'b'};
  const TopCase cases[] = {
      {"plain text", wptest::ToBytes("Hello"), wptest::ToBytes("Hello")},
      {"reserved byte skipped, single-byte codes kept", {0x00, 'a', 0x80, 0xB3}, {'a', 0x80, 0xB3}},
      {"line and page ends become hard returns",
       {'a', 0xCC, 'b'},
       Concat({{'a'}, kHardReturn, {'b'}})},
      {"hidden text is left out", hidden, {'a', 'b'}},
      {"a stray hidden close leaves the text visible", {0xF1, 1, 0, 0, 0xF1, 'v'}, {'v'}},
      {"D0 gives a hard return, E0 a space, others nothing",
       {0xD0, 0, 4, 0, 'x', 0xE0, 0, 5, 0, 0, 'y', 0xD4, 0, 4, 0, 'z'},
       Concat({kHardReturn, {'x', 0x80, 'y', 'z'}})},
      {"E3 to EF are single bytes", {0xE5, 'a'}, {'a'}},
      {"extended character copied", {0xF0, 0x29, 0x01, 0xF0, 'a'}, {0xF0, 0x29, 0x01, 0xF0, 'a'}},
      {"bold left on is switched off at the end",
       {0xF2, 12, 0xF2, 'B'},
       {0xF2, 12, 0xF2, 'B', 0xF3, 12, 0xF3}},
      {"attribute switched off stays off",
       {0xF2, 12, 0xF2, 'B', 0xF3, 12, 0xF3, 'c'},
       {0xF2, 12, 0xF2, 'B', 0xF3, 12, 0xF3, 'c'}},
      {"attributes closed in number order",
       {0xF2, 14, 0xF2, 0xF2, 2, 0xF2},
       {0xF2, 14, 0xF2, 0xF2, 2, 0xF2, 0xF3, 2, 0xF3, 0xF3, 14, 0xF3}},
      {"attribute above 17 is not copied", {0xF2, 20, 0xF2, 'a'}, {'a'}},
      {"variable-length code of size 0 ends the text", {'a', 0xD0, 0, 0, 0, 'b'}, {'a'}},
      {"variable-length code past the block ends the text", {'a', 0xD0, 0, 40, 0, 'b'}, {'a'}},
      {"fixed-length code cut by the block ends the text", {'a', 0xF0, 0x29}, {'a'}},
      {"other fixed-length codes stepped over", {0xF6, 1, 2, 0xF6, 0xFF, 'q'}, {'q'}},
  };
  for (const TopCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Top(c.block), c.expected);
  }
}

TEST(TopOfFile, StopsAtFourHundredAndClosesBoldAtTheCut) {
  Bytes block = {0xF2, 12, 0xF2};
  block.insert(block.end(), 1000, 'w');
  const Bytes out = Top(block);
  // 400 characters, then the bold switched off.
  ASSERT_EQ(out.size(), 3u + 400u + 3u);
  EXPECT_EQ(Bytes(out.end() - 3, out.end()), (Bytes{0xF3, 12, 0xF3}));
  // Only the first 5000 bytes are given to it; a longer block is not read
  // past the limit anyway.
  Bytes lines;
  for (int i = 0; i < 100; ++i) lines.push_back(0xCC);
  EXPECT_EQ(Top(lines).size(), 31u * 13u);  // counts 1, 14, ..., 391 pass; 404 stops
}

// A record's fixed part for /docs/a.wpd, 1234 bytes, 7 May 1993.
constexpr std::uint32_t kMay7_1993 = ((13u << 9) | (5u << 5) | 7u) << 16;

g::RecordFacts Facts() {
  g::RecordFacts f;
  f.directory = "/docs/";
  f.entry_name = "a.wpd";
  f.size = 1234;
  f.packed_time = kMay7_1993;
  return f;
}

Bytes FixedPart(const g::RecordFacts& f) {
  Bytes out;
  for (const Bytes& text :
       {Encode(f.volume_label), Encode(f.directory), wptest::ToBytes("a"), wptest::ToBytes("wpd"),
        Bytes{0x80, 0x80, 0x80, '1', '2', '3', '4'}, wptest::ToBytes("1993/05/07")}) {
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), kFieldAndReturn.begin(), kFieldAndReturn.end());
  }
  return out;
}

Bytes RecordOf(const g::RecordFacts& facts, const g::LoadedSummary* summary,
               const g::WantedFields& wanted, const g::AbstractChoice& choice = {}) {
  Bytes out;
  g::AppendRecord(facts, summary, wanted, choice, wptest::ToBytes("Top"), out);
  return out;
}

TEST(MergeRecord, SixFixedFieldsOnly) {
  const g::RecordFacts f = Facts();
  const Bytes record = RecordOf(f, nullptr, g::WantedFields{});
  EXPECT_EQ(record, Concat({FixedPart(f), kRecordAndPageEnd}));
  EXPECT_EQ(record.size(), 0u + 6 + 1 + 3 + 7 + 10 + 6 * 23 + 31);
}

TEST(MergeRecord, LabelWithBlankNameWithoutExtensionLongSize) {
  g::RecordFacts f = Facts();
  f.volume_label = "MY DISK";
  f.entry_name = "README";
  f.size = 123456789;
  const Bytes record = RecordOf(f, nullptr, g::WantedFields{});
  const Bytes expected_start = {'M', 'Y', 0x80, 'D', 'I', 'S', 'K'};
  EXPECT_TRUE(std::equal(expected_start.begin(), expected_start.end(), record.begin()));
  const Bytes name_and_empty_extension =
      Concat({wptest::ToBytes("README"), kFieldAndReturn, kFieldAndReturn,
              wptest::ToBytes("123456789"), kFieldAndReturn});
  EXPECT_NE(std::search(record.begin(), record.end(), name_and_empty_extension.begin(),
                        name_and_empty_extension.end()),
            record.end());
}

struct FieldsCase {
  const char* what;
  std::vector<int> wanted;
  g::AbstractChoice choice;
  bool password;
  Bytes packet;  // empty: no summary
  bool has_summary;
  std::vector<Bytes> fields;  // contents after the six fixed fields
};

TEST(MergeRecord, WantedFieldsTable) {
  const Bytes author = SummaryRecord(5, "Author", SummaryText("Ann"));
  const Bytes subject = SummaryRecord(46, "Subject", SummaryText("Sub"));
  const Bytes account = SummaryRecord(2, "Account", SummaryText("Acc"));
  const Bytes abstract = SummaryRecord(1, "Abstract", SummaryText("Abs"));
  const Bytes blank_abstract = SummaryRecord(1, "Abstract", SummaryText(""));
  const Bytes created =
      SummaryRecord(14, "Creation Date", wptest::SummaryDateContent(1993, 5, 7), 4);
  const Bytes top = wptest::ToBytes("Top");
  const Bytes all = Concat({subject, author, account, abstract, created});
  const FieldsCase cases[] = {
      {"identifier order whatever the packet order",
       {46, 5, 2},
       {},
       false,
       all,
       true,
       {wptest::ToBytes("Acc"), wptest::ToBytes("Ann"), wptest::ToBytes("Sub")}},
      {"a wanted field missing from the summary is empty",
       {5, 17},
       {},
       false,
       author,
       true,
       {wptest::ToBytes("Ann"), {}}},
      {"date record written as digits",
       {14},
       {},
       false,
       all,
       true,
       {wptest::ToBytes("1993/05/07")}},
      {"flags 4 make identifier 5 a date",
       {5},
       {},
       false,
       SummaryRecord(5, "", wptest::SummaryDateContent(2001, 12, 3), 4),
       true,
       {wptest::ToBytes("2001/12/03")}},
      {"the later of two records counts",
       {5},
       {},
       false,
       Concat({author, SummaryRecord(5, "", SummaryText("Bob"))}),
       true,
       {wptest::ToBytes("Bob")}},
      {"stored abstract",
       {1, 5},
       {},
       false,
       all,
       true,
       {wptest::ToBytes("Abs"), wptest::ToBytes("Ann")}},
      {"-R replaces a stored abstract", {1}, {.replace_abstract = true}, false, all, true, {top}},
      {"-B keeps a stored abstract",
       {1},
       {.top_if_blank = true},
       false,
       all,
       true,
       {wptest::ToBytes("Abs")}},
      {"-B fills a blank abstract",
       {1},
       {.top_if_blank = true},
       false,
       blank_abstract,
       true,
       {top}},
      {"-B fills a missing abstract", {1}, {.top_if_blank = true}, false, author, true, {top}},
      {"without -B a missing abstract is empty", {1}, {}, false, author, true, {{}}},
      {"no summary: empty abstract", {1, 5}, {}, false, {}, false, {{}, {}}},
      {"no summary with -C: top of file",
       {1, 5},
       {.top_for_missing = true},
       false,
       {},
       false,
       {top, {}}},
      {"password protected",
       {1, 5},
       {.top_for_missing = true},
       true,
       {},
       false,
       {wptest::ToBytes("Passworded"), {}}},
      {"password protected without field 1", {5}, {}, true, {}, false, {{}}},
  };
  for (const FieldsCase& c : cases) {
    SCOPED_TRACE(c.what);
    g::WantedFields wanted{};
    for (int id : c.wanted) wanted[static_cast<std::size_t>(id)] = true;
    g::RecordFacts f = Facts();
    f.password_protected = c.password;
    std::optional<g::LoadedSummary> summary;
    if (c.has_summary) summary = g::MakeLoadedSummary(c.packet);
    const g::LoadedSummary* loaded = summary ? &*summary : nullptr;
    const Bytes record = RecordOf(f, loaded, wanted, c.choice);
    // The top of the file is read exactly for the records that show it.
    EXPECT_EQ(g::NeedsTopOfFile(f, loaded, wanted, c.choice),
              std::find(c.fields.begin(), c.fields.end(), top) != c.fields.end());
    Bytes expected = FixedPart(f);
    for (const Bytes& field : c.fields) {
      expected.insert(expected.end(), field.begin(), field.end());
      expected.insert(expected.end(), kFieldAndReturn.begin(), kFieldAndReturn.end());
    }
    expected.insert(expected.end(), kRecordAndPageEnd.begin(), kRecordAndPageEnd.end());
    EXPECT_EQ(record, expected);
  }
}

TEST(MergeRecord, DatesAndSizes) {
  EXPECT_EQ(g::PackedDateText(kMay7_1993), "1993/05/07");
  EXPECT_EQ(g::PackedDateText(((45u << 9) | (12u << 5) | 31u) << 16 | 0xBFFF), "2025/12/31");
  EXPECT_EQ(g::SizeText(0), "      0");
  EXPECT_EQ(g::SizeText(9999999), "9999999");
  EXPECT_EQ(g::SizeText(12345678), "12345678");
  EXPECT_EQ(g::NoSummaryLine("/docs/a.wpd", 1234, kMay7_1993), "/docs/a.wpd 1234 1993/05/07");
}

TEST(CommandLine, DateOptionTable) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"-D010193", ((13u << 9) | (1u << 5) | 1u) << 16},
      {"-D01011993", ((13u << 9) | (1u << 5) | 1u) << 16},
      {"/d050793", kMay7_1993},
      {"-D12312099", ((119u << 9) | (12u << 5) | 31u) << 16},
      {"-D010180", (1u << 5 | 1u) << 16},
      {"-D0101", std::nullopt},
      {"-D010179", std::nullopt},
      {"-D01012100", std::nullopt},
      {"-D0101100", std::nullopt},
      {"-D130193", std::nullopt},
      {"-D013293", std::nullopt},
      {"-Dab0193", std::nullopt},
      {"-D01-193", std::nullopt},
      {"-D010119931", std::nullopt},
      {"-D", std::nullopt},
  };
  for (const auto& [arg, limit] : cases) EXPECT_EQ(g::ParseDateOption(arg), limit) << arg;
}

struct CommandCase {
  const char* what;
  std::vector<std::string> args;
  g::ParseOutcome outcome;
  std::string message;
};

TEST(CommandLine, OutcomeTable) {
  using O = g::ParseOutcome;
  const CommandCase cases[] = {
      {"no arguments", {}, O::kUsage, ""},
      {"a single argument, even -oOUT", {"-oOUT"}, O::kUsage, ""},
      {"five inputs", {"a", "b", "c", "d", "e", "-oOUT"}, O::kRun, ""},
      {"six inputs", {"a", "b", "c", "d", "e", "f", "-oOUT"}, O::kError, "Too many Infiles"},
      {"second output", {"a", "-oX", "-oY"}, O::kError, "Command line error"},
      {"second configuration", {"a", "-oX", "-gA", "/gB"}, O::kError, "Command line error"},
      {"unknown letter", {"a", "-oX", "-AX"}, O::kError, "Command line error -AX"},
      {"bad date", {"a", "-oX", "-D0101"}, O::kError, "Command line error -D0101"},
      {"date combined with letters",
       {"a", "-oX", "-D010193A"},
       O::kError,
       "Command line error -D010193A"},
      {"no input", {"-oX", "-A"}, O::kError, "No input files specified"},
      {"no output", {"a", "-A"}, O::kError, "No output file specified"},
      {"empty output name", {"a", "-o"}, O::kError, "No output file specified"},
      {"a bare dash sets nothing", {"a", "-oX", "-"}, O::kRun, ""},
      {"an unknown output format",
       {"a", "-oX", "--format=xml"},
       O::kError,
       "Command line error --format=xml"},
      {"a second output format",
       {"a", "-oX", "--format=csv", "--format=csv"},
       O::kError,
       "Command line error"},
      {"another long option", {"a", "-oX", "--verbose"}, O::kError, "Command line error --verbose"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.what);
    const g::CommandLine result = g::ParseCommandLine(c.args, "/cwd");
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.message, c.message);
  }
}

TEST(CommandLine, FlagsNamesAndPaths) {
  const std::vector<std::string> args = {"-aru",     "/docs/*.wpd", "/C",    "-b",
                                         "/E",       "-s",          "@list", "-oout/../m.wpd",
                                         "-gmy.cfg", "-D010193"};
  const g::CommandLine r = g::ParseCommandLine(args, "/home/u");
  ASSERT_EQ(r.outcome, g::ParseOutcome::kRun) << r.message;
  const g::Options& o = r.options;
  EXPECT_TRUE(o.include_all && o.replace_abstract && o.update_output && o.top_for_missing &&
              o.top_if_blank && o.tree_walk && o.stdout_info);
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"/docs/*.wpd", "@list"}));
  EXPECT_EQ(o.output_name, "/home/u/m.wpd");
  EXPECT_EQ(o.config_name, "my.cfg");
  EXPECT_TRUE(o.date_limit);
}

TEST(CommandLine, FormatAndStandardOutput) {
  using F = g::OutputFormat;
  struct Case {
    std::vector<std::string> args;
    F format;
    bool to_stdout;
    std::string output_name;
  };
  const Case cases[] = {
      {{"a", "-oout"}, F::kMerge, false, "/cwd/out"},
      {{"a", "-oout", "--format=merge"}, F::kMerge, false, "/cwd/out"},
      {{"a", "--format=csv", "-oout.csv"}, F::kCsv, false, "/cwd/out.csv"},
      {{"a", "-o-", "--format=jsonl"}, F::kJsonLines, true, "-"},
      {{"a", "--format=csv", "-o-"}, F::kCsv, true, "-"},
      // The merge file never goes to standard output: "-" is a file name.
      {{"a", "-o-"}, F::kMerge, false, "/cwd/-"},
  };
  for (const Case& c : cases) {
    const g::CommandLine r = g::ParseCommandLine(c.args, "/cwd");
    ASSERT_EQ(r.outcome, g::ParseOutcome::kRun) << r.message;
    EXPECT_EQ(r.options.format, c.format) << c.args[1];
    EXPECT_EQ(r.options.to_stdout, c.to_stdout) << c.args[1];
    EXPECT_EQ(r.options.output_name, c.output_name) << c.args[1];
  }
}

TEST(ExportFormat, Wp5CreationDateText) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"11-03-91 04:12p", "1991-11-03T16:12"},
      {"11/03/1991 12:05am", "1991-11-03T00:05"},
      {"1-2-93", "1993-01-02"},
      {"12-31-05 9:30", "2005-12-31T09:30"},
      {"03-11-91 12:00p", "1991-03-11T12:00"},
      {"13-01-91", std::nullopt},
      {"02-29-00", "2000-02-29"},
      {"02-29-1900", std::nullopt},
      {"02-30-91 04:12p", std::nullopt},
      {"04-31-1991", std::nullopt},
      {"11-03-91 13:00p", std::nullopt},
      {"11-03-91 04:12p extra", std::nullopt},
      {"March 3, 1991", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, iso] : cases) EXPECT_EQ(g::IsoDateOfWp5Text(text), iso) << text;
}

TEST(ExportFormat, IsoDateKnowsTheCalendar) {
  const struct {
    unsigned year, month, day;
    std::optional<std::string> iso;
  } cases[] = {
      {1993, 5, 7, "1993-05-07"},  {2000, 2, 29, "2000-02-29"},  {1996, 2, 29, "1996-02-29"},
      {1900, 2, 29, std::nullopt}, {1995, 2, 29, std::nullopt},  {1995, 2, 31, std::nullopt},
      {1995, 4, 31, std::nullopt}, {1995, 12, 31, "1995-12-31"}, {0, 1, 1, std::nullopt},
      {1995, 0, 1, std::nullopt},  {1995, 13, 1, std::nullopt},  {1995, 1, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(g::IsoDate(c.year, c.month, c.day), c.iso)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(ExportFormat, Base64OfRfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFF\xFE", "//4="},
  };
  for (const auto& [text, coded] : cases) {
    const std::string plain(text);
    EXPECT_EQ(g::Base64(wptest::ToBytes(plain)), coded) << text;
  }
}

struct ConfigCase {
  const char* what;
  std::string text;
  std::vector<int> wanted;
  std::string error;
};

TEST(Configuration, Table) {
  const ConfigCase cases[] = {
      {"only the first number of a line counts", "5 6 7\n", {5}, ""},
      {"one per line, any order, CRLF and no last line end", "46\r\n 2\r\n\t17", {2, 17, 46}, ""},
      {"numbers after blank lines", "\n\n  14  trailing words\n", {14}, ""},
      {"zero is ignored", "0\n5\n", {5}, ""},
      {"39 is read like any other", "39\n", {39}, ""},
      {"empty file wants nothing", "", {}, ""},
      {"plus sign accepted", "+5\n", {5}, ""},
      {"51 is the last", "51\n", {51}, ""},
      {"52 is too big", "5\n52\n", {}, "Number too big in my.cfg"},
      {"huge number is too big", "99999999999999999999999\n", {}, "Number too big in my.cfg"},
      {"stray letter", "5x\n", {}, "Error in my.cfg  Stray character?"},
      {"word instead of number", "Author\n", {}, "Error in my.cfg  Stray character?"},
      {"negative number", "-5\n", {}, "Error in my.cfg  Stray character?"},
      {"comma after the number", "5,6\n", {}, "Error in my.cfg  Stray character?"},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.what);
    const g::Configuration config = g::ParseConfiguration(c.text, "my.cfg");
    EXPECT_EQ(config.error.value_or(""), c.error);
    if (!c.error.empty()) continue;
    g::WantedFields expected{};
    for (int id : c.wanted) expected[static_cast<std::size_t>(id)] = true;
    EXPECT_EQ(config.wanted, expected);
  }
}

TEST(VolumeLabel, FoundThroughTheMountTableAndByLabelLinks) {
  wptest::TempDir dir;
  wptest::MakeDirectory(dir / "dev");
  wptest::MakeDirectory(dir / "by-label");
  wptest::WriteFile(dir / "dev/sdz1", std::string("device"));
  ASSERT_EQ(::symlink((dir / "dev/sdz1").c_str(), (dir / "by-label/MY\\x20DISK").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "dev/other").c_str(), (dir / "by-label/OTHER").c_str()), 0);
  struct stat st {};
  ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
  const std::string numbers =
      std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  wptest::WriteFile(dir / "mountinfo",
                    "22 1 0:99 / /elsewhere rw - ext4 /dev/elsewhere rw\n" + std::string("23 1 ") +
                        numbers + " / /mnt rw shared:1 - ext4 " + dir.path() + "/dev/sdz1 rw\n");
  EXPECT_EQ(g::VolumeLabel(dir.path() + "/", dir / "mountinfo", dir / "by-label"), "MY DISK");
  // No by-label entry for the device, or no by-label directory: no label.
  EXPECT_EQ(g::VolumeLabel(dir.path() + "/", dir / "mountinfo", dir / "nothing"), "");
  wptest::WriteFile(dir / "mountinfo2",
                    std::string("23 1 ") + numbers + " / /mnt rw - tmpfs tmpfs rw\n");
  EXPECT_EQ(g::VolumeLabel(dir.path() + "/", dir / "mountinfo2", dir / "by-label"), "");
  EXPECT_EQ(g::DecodeEscapes("A\\x20B\\040C\\x2"), "A B C\\x2");
}

}  // namespace
