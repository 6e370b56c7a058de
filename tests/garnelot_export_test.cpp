// garnelot's CSV and JSON Lines outputs, end to end: the built program
// over synthetic 6.0 and 5.x documents and the corpus, its output read back
// by jq and by Python's csv module and compared field by field.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/summary_text.h"
#include "tests/support/corpus.h"
#include "tests/support/export_readers.h"
#include "tests/support/merge_codes.h"
#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/terminal_run.h"
#include "tests/support/wp_builder.h"
#include "tools/summary-merger/volume_label.h"

namespace {

using wp::Bytes;
using wptest::Concat;
using wptest::JsonRecord;
using wptest::RunResult;
using wptest::SummaryDateContent;
using wptest::SummaryRecord;
using wptest::SummaryText;
using wptest::SummaryUnits;
using wptest::ToBytes;
using Expected = std::map<std::string, std::optional<std::string>>;

// Every synthetic input is dated 2001-09-09 01:46:40 UTC.
constexpr time_t kInputTime = 1000000000;
constexpr const char* kInputTimeText = "2001-09-09T01:46:40Z";

// The fields written without a configuration file, in record order.
const std::vector<std::string> kDefaultFields = {
    "Abstract",         "Account",  "Author",  "Creation Date", "Descriptive Name",
    "Descriptive Type", "Keywords", "Subject", "Typist"};

Bytes Wp6Doc(const Bytes& summary, std::string_view text = "Text") {
  wptest::Wp6Builder b;
  b.StandardExtension();
  b.Add(18, summary);
  b.Document(text);
  return b.Build();
}

Bytes Wp5Doc(const Bytes& summary, std::string_view text = "Text") {
  wptest::Wp5Builder b;
  b.Add(3, Bytes(8, 1));
  if (!summary.empty()) b.Add(1, summary);
  b.Document(text);
  return b.Build();
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

class GarnelotExport : public ::testing::Test {
 protected:
  std::string Dir() const { return tmp_.path() + "/"; }
  std::string Path(const std::string& name) const { return tmp_ / name; }
  void Write(const std::string& name, const Bytes& bytes) {
    wptest::WriteFile(Path(name), bytes);
    const timespec when{kInputTime, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0);
  }
  RunResult Run(std::vector<std::string> args) {
    wptest::RunOptions options;
    options.working_directory = tmp_.path();
    return wptest::RunProgram("garnelot", args, options);
  }
  std::uint64_t SizeOf(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::stat(Path(name).c_str(), &st), 0);
    return static_cast<std::uint64_t>(st.st_size);
  }
  // The JSON Lines records of `name` by file name; fails the test when jq
  // rejects the file.
  std::map<std::string, JsonRecord> JsonByName(const std::string& name) {
    const auto records = wptest::ReadJsonLines(Path(name));
    EXPECT_TRUE(records) << "jq rejects " << name;
    std::map<std::string, JsonRecord> by_name;
    if (records) {
      for (const JsonRecord& r : *records) by_name[r.at("name").value_or("?")] = r;
      EXPECT_EQ(by_name.size(), records->size()) << "two records of one name";
    }
    return by_name;
  }
  std::map<std::string, std::map<std::string, std::string>> CsvByName(const std::string& name) {
    const auto records = wptest::ReadCsvRecords(Path(name));
    EXPECT_TRUE(records) << "Python's csv module rejects " << name;
    std::map<std::string, std::map<std::string, std::string>> by_name;
    if (records) {
      for (const auto& r : *records) by_name[r.at("name")] = r;
      EXPECT_EQ(by_name.size(), records->size()) << "two records of one name";
    }
    return by_name;
  }
  wptest::TempDir tmp_;
};

// One synthetic document and every field its record must hold: the fixed
// facts other than size and time, the default summary fields (nothing for
// a field the document does not hold), version and warnings.
struct DocumentCase {
  const char* file;
  Bytes bytes;
  Expected fields;
};

std::vector<DocumentCase> BothGenerations() {
  const Bytes wp6 = Concat({
      SummaryRecord(5, "Author", SummaryText("Ann Lee")),
      SummaryRecord(14, "Creation Date", SummaryDateContent(1993, 5, 7), 4),
      SummaryRecord(39, "Revision Date", SummaryDateContent(1990, 1, 2), 4),
      // A quote, a comma and a hard return inside the abstract.
      SummaryRecord(1, "Abstract",
                    Concat({SummaryUnits({'H', 'e', ' ', '"', 'h', 'i', '"', ',', ' ', 'x'}),
                            SummaryUnits({0xF90A}), SummaryText("left")})),
      // é as a character of set 1; å as the default accented byte 0x01.
      SummaryRecord(46, "Subject", SummaryUnits({'C', 'a', 'f', 0x0129, 0})),
      SummaryRecord(26, "Keywords", SummaryUnits({'x', 0x0001, 0})),
  });
  const Bytes wp51 = wptest::Wp5SummaryStrings(
      {"11-03-91 04:12p", Padded("Quarterly report", 68) + "MEMO", "Budget, \"Q3\"", "Bob Smith",
       "Tia", "First\nSecond \xC0\x29\x01\xC0", "ACC-1", "kw1 kw2"});
  const Bytes wp50 = wptest::Wp5SummaryStrings(
      {"March 3, 1991", "desc file", "subj/acct", "Carl", "Typ", "comment"});
  return {
      {"six.wpd",
       Wp6Doc(wp6),
       {{"Abstract", "He \"hi\", x\nleft"},
        {"Account", std::nullopt},
        {"Author", "Ann Lee"},
        {"Creation Date", "1993-05-07"},
        {"Descriptive Name", std::nullopt},
        {"Descriptive Type", std::nullopt},
        {"Keywords", "x\xC3\xA5"},
        {"Subject", "Caf\xC3\xA9"},
        {"Typist", std::nullopt},
        {"version", "6.0"}}},
      {"five1.wpd",
       Wp5Doc(wp51),
       {{"Abstract", "First\nSecond \xC3\xA9"},
        {"Account", "ACC-1"},
        {"Author", "Bob Smith"},
        {"Creation Date", "1991-11-03T16:12"},
        {"Descriptive Name", "Quarterly report"},
        {"Descriptive Type", "MEMO"},
        {"Keywords", "kw1 kw2"},
        {"Subject", "Budget, \"Q3\""},
        {"Typist", "Tia"},
        {"version", "5.1"}}},
      {"five0.wpd",
       wptest::Wp5Builder()
           .Header({.major_version = 0, .minor_version = 0})
           .Add(3, Bytes(8, 1))
           .Add(1, wp50)
           .Document("Text")
           .Build(),
       {{"Abstract", "comment"},
        {"Account", std::nullopt},
        {"Author", "Carl"},
        {"Creation Date", "March 3, 1991"},
        {"Descriptive Name", "desc file"},
        {"Descriptive Type", std::nullopt},
        {"Keywords", std::nullopt},
        {"Subject", "subj/acct"},
        {"Typist", "Typ"},
        {"version", "5.0"}}},
  };
}

TEST_F(GarnelotExport, BothGenerationsThroughBothFormats) {
  const std::vector<DocumentCase> cases = BothGenerations();
  for (const DocumentCase& c : cases) Write(c.file, c.bytes);
  Write("none6.wpd", Wp6Doc({}, "no summary"));  // an empty summary packet still counts
  wptest::Wp6Builder plain6;
  plain6.Document("no summary at all");
  Write("plain6.wpd", plain6.Build());
  Write("plain5.wpd", Wp5Doc({}));
  Write("other.wpd", ToBytes("not a WordPerfect file"));
  const std::string volume = wp::garnelot::VolumeLabel(Dir());

  const RunResult json_run = Run({"*.wpd", "--format=jsonl", "-oout.jsonl"});
  ASSERT_EQ(json_run.exit_status, 0) << json_run.console;
  const RunResult csv_run = Run({"*.wpd", "-oout.csv", "--format=csv"});
  ASSERT_EQ(csv_run.exit_status, 0) << csv_run.console;
  EXPECT_NE(csv_run.console.find("Added 4 summaries to " + Path("out.csv")), std::string::npos);

  auto json = JsonByName("out.jsonl");
  auto csv = CsvByName("out.csv");
  ASSERT_EQ(json.size(), 4u);
  ASSERT_EQ(csv.size(), 4u);
  EXPECT_EQ(json["none6"]["Author"], std::nullopt);
  for (const DocumentCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string name = std::filesystem::path(c.file).stem();
    Expected expected = c.fields;
    expected["volume"] = volume;
    expected["folder"] = Dir();
    expected["name"] = name;
    expected["extension"] = "wpd";
    expected["mtime"] = kInputTimeText;
    // Everything but the text columns below compared as text.
    const JsonRecord& j = json[name];
    const std::map<std::string, std::string>& row = csv[name];
    for (const auto& [key, value] : expected) {
      ASSERT_EQ(j.count(key), 1u) << key;
      EXPECT_EQ(j.at(key), value) << "JSON " << key;
      ASSERT_EQ(row.count(key), 1u) << key;
      EXPECT_EQ(row.at(key), value.value_or("")) << "CSV " << key;
    }
    EXPECT_EQ(j.at("size"), "json:" + std::to_string(SizeOf(c.file)));
    EXPECT_EQ(row.at("size"), std::to_string(SizeOf(c.file)));
    EXPECT_EQ(j.at("warnings"), "json:[]");
    EXPECT_EQ(row.at("warnings"), "");
    EXPECT_EQ(j.count("path_bytes"), 0u);
    EXPECT_EQ(row.at("path_bytes"), "");
    // The revision date is never written, as in the merge file.
    EXPECT_EQ(j.count("Revision Date"), 0u);
    EXPECT_EQ(j.size(), expected.size() + 2);  // size and warnings
  }

  // The columns in their order; every row ends with CRLF and a line end
  // inside a field stays inside it.
  const auto rows = wptest::ReadCsvRows(Path("out.csv"));
  ASSERT_TRUE(rows);
  std::vector<std::string> header = {"volume", "folder", "name", "extension", "size", "mtime"};
  header.insert(header.end(), kDefaultFields.begin(), kDefaultFields.end());
  for (const char* column : {"version", "warnings", "path_bytes"}) header.push_back(column);
  EXPECT_EQ(rows->front(), header);
  const std::string text = wptest::ReadText(Path("out.csv"));
  std::size_t crlf = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 2)) {
    ++crlf;
  }
  EXPECT_EQ(crlf, 5u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(text.rfind("\"volume\",\"folder\",", 0), 0u);
}

// 5.x summary strings holding extended characters C0 n s C0: each is
// written as its whole Unicode text (several code points, wide kana), one
// with a zero byte inside ends no string, a character of the user set
// without Unicode is U+FFFD.
TEST_F(GarnelotExport, Wp5ExtendedCharactersInSummaryStrings) {
  using wptest::Wp5ExtendedChar;
  const std::string name = Wp5ExtendedChar(10, 14) + Wp5ExtendedChar(8, 0) + "x" +
                           Wp5ExtendedChar(1, 156) + Wp5ExtendedChar(11, 40) +
                           Wp5ExtendedChar(12, 35);
  Write("ext.wpd",
        Wp5Doc(wptest::Wp5SummaryStrings({"11-03-91 04:12p", Padded(name, 68) + "T", "S",
                                          "J" + Wp5ExtendedChar(8, 0), "Tia", "Abs", "Acc", "K"})));
  ASSERT_EQ(Run({"ext.wpd", "--format=jsonl", "-oout.jsonl"}).exit_status, 0);
  ASSERT_EQ(Run({"ext.wpd", "--format=csv", "-oout.csv"}).exit_status, 0);
  const Expected expected = {
      {"Descriptive Name", "\u0416\u0391x\u02BCN\u3066\uFFFD"},
      {"Descriptive Type", "T"},
      {"Subject", "S"},
      {"Author", "J\u0391"},
      {"Typist", "Tia"},
      {"Abstract", "Abs"},
      {"Account", "Acc"},
      {"Keywords", "K"},
  };
  auto json = JsonByName("out.jsonl");
  auto csv = CsvByName("out.csv");
  ASSERT_EQ(json.count("ext"), 1u);
  ASSERT_EQ(csv.count("ext"), 1u);
  for (const auto& [key, value] : expected) {
    EXPECT_EQ(json["ext"][key], value) << "JSON " << key;
    EXPECT_EQ(csv["ext"][key], value.value_or("")) << "CSV " << key;
  }
  EXPECT_EQ(json["ext"]["warnings"], "json:[]");
}

TEST_F(GarnelotExport, UpdateAppendsAndRefusesOtherFiles) {
  Write("a.wpd", Wp6Doc(SummaryRecord(5, "Author", SummaryText("A"))));
  Write("b.wpd", Wp5Doc(wptest::Wp5SummaryStrings({"01-02-93", "n", "s", "B"})));
  Write("author.cfg", ToBytes("5\n"));
  ASSERT_EQ(Run({"a.wpd", "-omerge.wpd"}).exit_status, 0);
  ASSERT_EQ(Run({"a.wpd", "--format=csv", "-oauthor.csv", "-gauthor.cfg"}).exit_status, 0);
  Write("notjson.jsonl", ToBytes("{\"unended\": 1}"));
  // Cut inside a quoted field, yet ending with CRLF; a last line that is no
  // JSON object.
  ASSERT_EQ(Run({"a.wpd", "--format=csv", "-ocut.csv"}).exit_status, 0);
  Write("cut.csv", Concat({wptest::ReadFile(Path("cut.csv")), ToBytes("\"\",\"/d/\",\"cu\r\n")}));
  Write("cut.jsonl", ToBytes("{\"name\": \"whole\"}\n{not json\n"));

  struct UpdateCase {
    const char* what;
    std::string format;
    std::string output;
    std::vector<std::string> first_run;  // empty: the output is made otherwise
    std::vector<std::string> update_inputs;
    std::string fatal_line;  // empty: the update succeeds
  };
  const UpdateCase cases[] = {
      {"CSV: one header row, the new row after the old", "csv", "u.csv", {"a.wpd"}, {"b.wpd"}, ""},
      {"JSON Lines: the new record after the old", "jsonl", "u.jsonl", {"a.wpd"}, {"b.wpd"}, ""},
      {"CSV that does not exist yet", "csv", "new.csv", {}, {"a.wpd", "b.wpd"}, ""},
      {"CSV of other columns",
       "csv",
       "author.csv",
       {},
       {"b.wpd"},
       "File to update is not a CSV file with these columns"},
      {"a merge file as JSON Lines",
       "jsonl",
       "merge.wpd",
       {},
       {"b.wpd"},
       "File to update is not a JSON Lines file"},
      {"JSON Lines whose last line is not ended",
       "jsonl",
       "notjson.jsonl",
       {},
       {"b.wpd"},
       "File to update is not a JSON Lines file"},
      {"CSV cut inside a field",
       "csv",
       "cut.csv",
       {},
       {"b.wpd"},
       "File to update ends in a broken record"},
      {"JSON Lines whose last line is not JSON",
       "jsonl",
       "cut.jsonl",
       {},
       {"b.wpd"},
       "File to update ends in a broken record"},
      {"a run that fails after a record",
       "csv",
       "fail.csv",
       {"a.wpd"},
       {"b.wpd", "@/dev/zero"},
       "Insufficient memory"},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string format = "--format=" + c.format;
    if (!c.first_run.empty()) {
      std::vector<std::string> args = c.first_run;
      args.insert(args.end(), {format, "-o" + c.output});
      ASSERT_EQ(Run(args).exit_status, 0);
    }
    const bool existed = std::filesystem::exists(Path(c.output));
    const std::string before = existed ? wptest::ReadText(Path(c.output)) : "";
    std::vector<std::string> args = c.update_inputs;
    args.insert(args.end(), {format, "-o" + c.output, "-U"});
    const RunResult r = Run(args);
    if (!c.fatal_line.empty()) {
      // The file to update stays as it was, byte for byte.
      EXPECT_NE(r.console.find(c.fatal_line), std::string::npos) << r.console;
      EXPECT_EQ(r.console.find("Added "), std::string::npos) << r.console;
      EXPECT_EQ(wptest::ReadText(Path(c.output)), before);
      continue;
    }
    ASSERT_EQ(r.exit_status, 0) << r.console;
    EXPECT_EQ(wptest::ReadText(Path(c.output)).rfind(before, 0), 0u) << "old bytes changed";
    std::vector<std::string> names;
    if (c.format == "csv") {
      const auto rows = wptest::ReadCsvRows(Path(c.output));
      ASSERT_TRUE(rows);
      ASSERT_EQ(rows->size(), 3u);
      EXPECT_EQ(rows->front()[0], "volume");
      const auto records = wptest::ReadCsvRecords(Path(c.output));
      ASSERT_TRUE(records);
      for (const auto& record : *records) names.push_back(record.at("name"));
    } else {
      const auto records = wptest::ReadJsonLines(Path(c.output));
      ASSERT_TRUE(records);
      for (const JsonRecord& record : *records) names.push_back(record.at("name").value_or(""));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  }
}

TEST_F(GarnelotExport, AwkwardNameKeepsItsRowAndItsBytes) {
  const std::string raw = "say \"hi\",\nnow\xFF.wpd";
  Write(raw, Wp6Doc(SummaryRecord(5, "Author", SummaryText("X"))));
  const std::string shown = "say \"hi\",\nnow\xEF\xBF\xBD";
  for (const std::string format : {"jsonl", "csv"}) {
    SCOPED_TRACE(format);
    const std::string out = "out." + format;
    const RunResult r = Run({"*.wpd", "--format=" + format, "-o" + out});
    ASSERT_EQ(r.exit_status, 0) << r.console;
    std::string name;
    std::string path_bytes;
    if (format == "jsonl") {
      const auto records = wptest::ReadJsonLines(Path(out));
      ASSERT_TRUE(records);
      ASSERT_EQ(records->size(), 1u);
      name = records->front().at("name").value_or("");
      path_bytes = records->front().at("path_bytes").value_or("");
      EXPECT_EQ(records->front().at("Author"), "X");
      // One record, one line.
      const std::string text = wptest::ReadText(Path(out));
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
      // A record of a plain name right after it carries no path bytes.
      Write("plain.wpd", Wp6Doc(SummaryRecord(5, "Author", SummaryText("Y"))));
      ASSERT_EQ(Run({"say*", "plain.wpd", "--format=jsonl", "-oboth.jsonl"}).exit_status, 0);
      auto both = JsonByName("both.jsonl");
      EXPECT_EQ(both["plain"].count("path_bytes"), 0u);
      EXPECT_EQ(both[shown].count("path_bytes"), 1u);
      std::filesystem::remove(Path("plain.wpd"));
    } else {
      const auto records = wptest::ReadCsvRecords(Path(out));
      ASSERT_TRUE(records);
      ASSERT_EQ(records->size(), 1u);
      name = records->front().at("name");
      path_bytes = records->front().at("path_bytes");
      EXPECT_EQ(records->front().at("Author"), "X");
    }
    EXPECT_EQ(name, shown);
    EXPECT_EQ(wptest::DecodeBase64(path_bytes), Dir() + raw);
  }
}

// Damaged summaries still give records, with what could be read and a
// warning each; the run goes on to the next document.
TEST_F(GarnelotExport, DamagedSummariesGiveRecordsWithWarnings) {
  const Bytes author = SummaryRecord(5, "Author", SummaryText("Ann"));
  const Bytes created = SummaryRecord(14, "", SummaryDateContent(1993, 5, 7), 4);
  wptest::Wp6Builder past_end;
  past_end.Add(wptest::MakePacket(18, author, 4000));
  wptest::Wp5Builder loop5;
  for (std::uint16_t type : {3, 4, 5, 6}) loop5.Add(type, Bytes(4, 0));
  loop5.LoopChain();
  wptest::Wp5Builder past_end5;
  past_end5.Add(wptest::Wp5Packet{1, wptest::Wp5SummaryStrings({"", "", "", "Bo"}), 9000, {}});

  struct DamageCase {
    const char* file;
    Bytes bytes;
    std::optional<std::string> author;
    std::optional<std::string> created;
    std::string warning;
  };
  const DamageCase cases[] = {
      {"pastend.wpd", past_end.Build(), "Ann", std::nullopt,
       "summary runs past the end of the file"},
      {"short.wpd", Wp6Doc(Concat({author, Bytes{2, 0, 14, 0, 4, 0}, created})), "Ann",
       std::nullopt, "summary records end at a damaged record"},
      {"unknown.wpd", Wp6Doc(Concat({SummaryRecord(77, "", SummaryText("?")), author})), "Ann",
       std::nullopt, "1 summary records with a field number outside 1 to 51 left out"},
      {"unended.wpd", Wp6Doc(SummaryRecord(5, "Author", SummaryUnits({'A', 'n', 'n'}))), "Ann",
       std::nullopt, "Author: text cut short"},
      {"baddate.wpd",
       Wp6Doc(Concat({author, SummaryRecord(14, "", SummaryDateContent(1993, 13, 40), 4)})), "Ann",
       std::nullopt, "Creation Date: not a date: 1993/13/40"},
      {"shortdate.wpd", Wp6Doc(Concat({author, SummaryRecord(14, "", Bytes{0xC9, 0x07}, 4)})),
       "Ann", std::nullopt, "Creation Date: record too short for a date"},
      {"loop5.wpd", loop5.Build(), std::nullopt, std::nullopt,
       "the packet index loops back on itself"},
      {"badindex.wpd", Concat({wptest::MakeHeader({.document_area_offset = 40}), Bytes(24, 0)}),
       std::nullopt, std::nullopt, "the packet index cannot be read"},
      {"pastend5.wpd", past_end5.Build(), "Bo", "", "summary runs past the end of the file"},
      // Days the calendar lacks, in both generations.
      {"feb31.wpd",
       Wp6Doc(Concat({author, SummaryRecord(14, "", SummaryDateContent(1995, 2, 31), 4)})), "Ann",
       std::nullopt, "Creation Date: not a date: 1995/02/31"},
      {"noleap.wpd",
       Wp6Doc(Concat({author, SummaryRecord(14, "", SummaryDateContent(1900, 2, 29), 4)})), "Ann",
       std::nullopt, "Creation Date: not a date: 1900/02/29"},
      {"year0.wpd", Wp6Doc(Concat({author, SummaryRecord(14, "", SummaryDateContent(0, 1, 1), 4)})),
       "Ann", std::nullopt, "Creation Date: not a date: 0/01/01"},
      {"feb30of51.wpd", Wp5Doc(wptest::Wp5SummaryStrings({"02-30-91 04:12p", "", "", "Bo"})), "Bo",
       std::nullopt, "Creation Date: not a date: 02-30-91 04:12p"},
  };
  for (const DamageCase& c : cases) Write(c.file, c.bytes);
  Write("zgood.wpd", Wp6Doc(Concat({author, created})));
  const RunResult r = Run({"*.wpd", "--format=jsonl", "-oout.jsonl"});
  ASSERT_EQ(r.exit_status, 0) << r.console;
  auto records = JsonByName("out.jsonl");
  EXPECT_EQ(records.size(), std::size(cases) + 1);
  EXPECT_EQ(records["zgood"]["Creation Date"], "1993-05-07");
  EXPECT_EQ(records["zgood"]["warnings"], "json:[]");
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.file);
    JsonRecord& record = records[std::filesystem::path(c.file).stem()];
    EXPECT_EQ(record["Author"], c.author);
    EXPECT_EQ(record["Creation Date"], c.created);
    EXPECT_EQ(record["warnings"], "json:[\"" + c.warning + "\"]");
  }
  // The same warnings in the CSV column.
  ASSERT_EQ(Run({"*.wpd", "--format=csv", "-oout.csv"}).exit_status, 0);
  auto rows = CsvByName("out.csv");
  EXPECT_EQ(rows["loop5"]["warnings"], "the packet index loops back on itself");
  EXPECT_EQ(rows["zgood"]["warnings"], "");
}

// Stored abstracts are written whole, however long; -R and -C put the top
// of the document in their place, cut as in the merge file.
TEST_F(GarnelotExport, TopOfFileOnlyWhenAsked) {
  std::string long_abstract;
  while (long_abstract.size() < 600) long_abstract += "abstract ";
  std::string text;
  while (text.size() < 600) text += "0123456789";
  Write("six.wpd", Wp6Doc(SummaryRecord(1, "Abstract", SummaryText(long_abstract)), text));
  wptest::Wp5Builder five;
  five.Document("Hello\nworld \xC0\x29\x01\xC0");
  Write("five.wpd", five.Build());

  struct TopCase {
    const char* option;
    std::optional<std::string> six;
    bool five_recorded;
    std::optional<std::string> five;
  };
  const TopCase cases[] = {
      // -A gives the 5.x document without a summary a record of empty fields.
      {"-A", long_abstract, true, std::nullopt},
      {"-R", text.substr(0, 400), false, std::nullopt},
      {"-C", long_abstract, true, "Hello\nworld \xC3\xA9"},
  };
  for (const TopCase& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string out = std::string("out") + c.option + ".jsonl";
    ASSERT_EQ(Run({"*.wpd", "--format=jsonl", "-o" + out, c.option}).exit_status, 0);
    auto records = JsonByName(out);
    EXPECT_EQ(records["six"]["Abstract"], c.six);
    ASSERT_EQ(records.count("five"), c.five_recorded ? 1u : 0u);
    if (!c.five_recorded) continue;
    EXPECT_EQ(records["five"]["Abstract"], c.five);
    EXPECT_EQ(records["five"]["version"], "5.1");
  }
}

TEST_F(GarnelotExport, DashOutputIsStandardOutputForTheNewFormatsOnly) {
  Write("a.wpd", Wp6Doc(SummaryRecord(5, "Author", SummaryText("A"))));
  Write("b.wpd", Wp6Doc({}, "no summary"));
  wptest::Wp6Builder plain;
  plain.Document("plain");
  Write("c.wpd", plain.Build());
  const RunResult csv = Run({"*.wpd", "--format=csv", "-o-", "-S"});
  ASSERT_EQ(csv.exit_status, 0) << csv.console;
  wptest::WriteFile(Path("stdout.csv"), csv.out);
  const auto records = wptest::ReadCsvRecords(Path("stdout.csv"));
  ASSERT_TRUE(records) << csv.out;
  EXPECT_EQ(records->size(), 2u);
  // The -S line goes to the console, out of the records' way.
  EXPECT_NE(csv.console.find(Path("c.wpd") + " "), std::string::npos) << csv.console;
  EXPECT_NE(csv.console.find("Added 2 summaries to standard output"), std::string::npos);
  // -U on standard output: rows only, to follow rows already written.
  const RunResult more = Run({"a.wpd", "--format=csv", "-o-", "-U"});
  EXPECT_EQ(more.out.rfind("\"\",\"" + Dir() + "\",\"a\",", 0), 0u) << more.out;
  const RunResult json = Run({"a.wpd", "--format=jsonl", "-o-"});
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1);
  EXPECT_FALSE(std::filesystem::exists(Path("-")));
  // The merge file never goes to standard output: -o- names a file there.
  const RunResult merge = Run({"a.wpd", "-o-"});
  ASSERT_EQ(merge.exit_status, 0) << merge.console;
  EXPECT_EQ(merge.out, "");
  EXPECT_TRUE(std::filesystem::exists(Path("-")));
}

// Records written to a terminal get the escaping every name gets there:
// C0 controls, DEL and the C1 controls (U+009B is a CSI to some terminals)
// are shown as octal escapes and the line ends of the records stay; into a
// pipe the bytes are exact.
TEST_F(GarnelotExport, RecordsOnATerminalAreEscaped) {
  const std::string name =
      "t\033]0;owned\007\177\xC2\x9B"
      "2J";
  Write(name + ".wpd", Wp6Doc(SummaryRecord(5, "Author", SummaryText("A"))));
  const struct {
    const char* format;
    std::string in_pipe;  // the name as the format writes it
    std::string shown;    // and as a terminal gets it
    std::size_t line_ends;
  } cases[] = {
      {"csv", "\"" + name + "\"", "\"t\\033]0;owned\\a\\177\\302\\2332J\"", 2},
      // JSON writes the C0 controls as its own escapes, but not the others.
      {"jsonl",
       "\"t\\u001b]0;owned\\u0007\177\xC2\x9B"
       "2J\"",
       "\"t\\u001b]0;owned\\u0007\\177\\302\\2332J\"", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const std::vector<std::string> args = {"*.wpd", std::string("--format=") + c.format, "-o-"};
    const wptest::TerminalRun on_terminal = wptest::RunOnTerminal("garnelot", args, tmp_.path());
    ASSERT_EQ(on_terminal.exit_status, 0) << on_terminal.bytes;
    for (const char ch : on_terminal.bytes) {
      const auto byte = static_cast<unsigned char>(ch);
      EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || ch == '\n' || ch == '\r') << int{byte};
    }
    EXPECT_EQ(on_terminal.bytes.find("\xC2\x9B"), std::string::npos);
    EXPECT_NE(on_terminal.bytes.find(c.shown), std::string::npos) << on_terminal.bytes;
    const RunResult piped = Run(args);
    ASSERT_EQ(piped.exit_status, 0) << piped.console;
    EXPECT_NE(piped.out.find(c.in_pipe), std::string::npos) << piped.out;
    EXPECT_EQ(static_cast<std::size_t>(std::count(piped.out.begin(), piped.out.end(), '\n')),
              c.line_ends);
  }
}

// The corpus: one record per document with a summary, 6.0 and 5.x; the
// 6.0 records hold what the merge file of the same run holds.
std::vector<std::vector<Bytes>> MergeRecords(const Bytes& file) {
  auto split = [](const Bytes& bytes, const Bytes& separator) {
    std::vector<Bytes> parts;
    auto from = bytes.begin();
    while (true) {
      auto at = std::search(from, bytes.end(), separator.begin(), separator.end());
      if (at == bytes.end()) break;
      parts.emplace_back(from, at);
      from = at + static_cast<std::ptrdiff_t>(separator.size());
    }
    return parts;
  };
  std::vector<std::vector<Bytes>> records;
  const Bytes body(file.begin() + 30, file.end());
  for (const Bytes& record : split(body, wptest::kMergeRecordAndPageEnd)) {
    records.push_back(split(record, wptest::kMergeFieldAndReturn));
  }
  return records;
}

TEST_F(GarnelotExport, CorpusRecordsMatchTheMergeFile) {
  WPTEST_NEEDS_CORPUS(wptest::CorpusManifestPath());
  std::size_t wp6 = 0;
  std::size_t wp5 = 0;
  std::map<std::string, std::string> labels;  // by file name, from the header's version bytes
  for (const std::vector<std::string>& cols : wptest::ReadCorpusManifest()) {
    if (cols.size() < 12 || cols[5] != "1" || cols[6] != "10" || cols[9] != "no") continue;
    const bool first_minor = cols[8] == "0";
    if (cols[7] == "2" && cols[11].find("summary(t18)") != std::string::npos) {
      ++wp6;
      labels[cols[0]] = first_minor ? "6.0" : "6.1+";
    }
    if (cols[7] == "0" && cols[11].find("SUMMARY packet") != std::string::npos) {
      ++wp5;
      labels[cols[0]] = first_minor ? "5.0" : "5.1";
    }
  }
  ASSERT_GT(wp6, 10u);
  ASSERT_GT(wp5, 0u);
  const std::string spec = wptest::CorpusDirectory() + "/*";
  ASSERT_EQ(Run({spec, "-ocorpus.wpd"}).exit_status, 0);
  const RunResult r = Run({spec, "--format=jsonl", "-ocorpus.jsonl"});
  ASSERT_EQ(r.exit_status, 0) << r.console;
  const auto json = wptest::ReadJsonLines(Path("corpus.jsonl"));
  ASSERT_TRUE(json);
  ASSERT_EQ(json->size(), wp6 + wp5);
  std::vector<JsonRecord> six;
  for (const JsonRecord& record : *json) {
    const std::string version = record.at("version").value_or("");
    std::string file = record.at("name").value_or("");
    if (!record.at("extension").value_or("").empty()) file += "." + *record.at("extension");
    EXPECT_EQ(version, labels[file]) << file;
    if (version == "6.0" || version == "6.1+") six.push_back(record);
  }
  EXPECT_EQ(json->size() - six.size(), wp5);

  const auto merge = MergeRecords(wptest::ReadFile(Path("corpus.wpd")));
  ASSERT_EQ(merge.size(), six.size());
  const std::vector<std::string> fixed = {"volume", "folder", "name", "extension"};
  for (std::size_t i = 0; i < six.size(); ++i) {
    const JsonRecord& record = six[i];
    SCOPED_TRACE(record.at("name").value_or("?"));
    ASSERT_EQ(merge[i].size(), 6 + kDefaultFields.size());
    auto decoded = [&](std::size_t field) { return wp::Wp6TextToUtf8(merge[i][field]); };
    for (std::size_t f = 0; f < fixed.size(); ++f) EXPECT_EQ(record.at(fixed[f]), decoded(f));
    EXPECT_EQ(record.at("size"), "json:" + decoded(4).substr(decoded(4).find_first_not_of(' ')));
    std::string file_date = decoded(5);
    std::replace(file_date.begin(), file_date.end(), '/', '-');
    EXPECT_EQ(record.at("mtime").value_or("").substr(0, 10), file_date);
    for (std::size_t f = 0; f < kDefaultFields.size(); ++f) {
      std::string in_merge = decoded(6 + f);
      if (kDefaultFields[f] == "Creation Date") {
        // The merge file writes dates with slashes, and a blank date as its
        // zeros.
        std::replace(in_merge.begin(), in_merge.end(), '/', '-');
        if (in_merge == "0-00-00") in_merge.clear();
      }
      EXPECT_EQ(record.at(kDefaultFields[f]).value_or(""), in_merge) << kDefaultFields[f];
    }
  }
}

}  // namespace
