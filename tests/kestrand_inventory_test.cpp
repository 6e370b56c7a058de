// kestrand's JSON Lines and CSV inventories, read back by tools that are
// not ours (jq, Python's csv module) and compared with an independent
// reading of the files; NUL-separated lists; the audit-strip-audit loop
// and the recipe for GNU parallel that the README shows.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/export_readers.h"
#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"

namespace {

using wptest::JsonRecord;
using wptest::RunProgram;
using wptest::TempDir;
using wptest::WriteFile;

// What the test itself reads from a file's bytes, without the library:
// the header, and for 6.x files the index entries, the bytes of deleted and
// printer packets and the numbers of the summary fields that hold
// something.
struct Facts {
  bool signature = false;
  unsigned product = 0, file_type = 0, major = 0, minor = 0, key = 0;
  std::uint32_t prefix = 0;
  std::size_t size = 0;
  std::optional<std::size_t> packets;
  bool has_summary = false;
  std::vector<int> summary_ids;
  std::uint64_t deleted = 0;
  std::uint64_t printer = 0;
};

unsigned Le16(const wp::Bytes& d, std::size_t at) {
  return d[at] | (d[at + 1] << 8);
}
std::uint32_t Le32(const wp::Bytes& d, std::size_t at) {
  return Le16(d, at) | (static_cast<std::uint32_t>(Le16(d, at + 2)) << 16);
}

Facts ReadFacts(const std::string& path) {
  const wp::Bytes d = wptest::ReadFile(path);
  Facts f;
  f.size = d.size();
  if (d.size() < 16 || d[0] != 0xFF || d[1] != 'W' || d[2] != 'P' || d[3] != 'C') return f;
  f.signature = true;
  f.prefix = Le32(d, 4);
  f.product = d[8];
  f.file_type = d[9];
  f.major = d[10];
  f.minor = d[11];
  f.key = Le16(d, 12);
  if (f.major != 2) return f;
  const std::size_t index = std::max<unsigned>(Le16(d, 14), 16);
  if (index + 14 > d.size() || d[index] != 2) return f;
  const unsigned count = Le16(d, index + 2);
  if (count == 0 || index + 14 * count > d.size()) return f;
  f.packets = count - 1;
  for (unsigned i = 1; i < count; ++i) {
    const std::size_t e = index + 14 * i;
    const unsigned type = d[e + 1];
    const auto size = static_cast<std::int32_t>(Le32(d, e + 6));
    const std::uint32_t offset = Le32(d, e + 10);
    if (size <= 0) continue;
    const std::uint64_t held =
        offset >= d.size() ? 0 : std::min<std::uint64_t>(size, d.size() - offset);
    if (type == 0) f.deleted += held;
    if (type == 0x20 || type == 0x21 || type == 0x22 || type == 0x23 || type == 0x29)
      f.printer += held;
    if (type != 0x12 || f.has_summary) continue;
    f.has_summary = true;
    const std::size_t end = offset + held;
    for (std::size_t r = offset; r + 6 <= end;) {
      const unsigned length = Le16(d, r);
      const int id = static_cast<int>(Le16(d, r + 2));
      const bool date = (Le16(d, r + 4) & 4) != 0;
      if (length < 6) break;
      const std::size_t record_end = std::min<std::size_t>(r + length, end);
      std::size_t c = r + 6;
      while (c + 2 <= record_end && Le16(d, c) != 0) c += 2;  // the stored name
      c += 2;
      const bool filled = date ? (c + 4 <= record_end && (Le16(d, c) | d[c + 2] | d[c + 3]) != 0)
                               : (c + 2 <= record_end && Le16(d, c) != 0);
      if (filled && id >= 1 && id <= 51 &&
          std::find(f.summary_ids.begin(), f.summary_ids.end(), id) == f.summary_ids.end()) {
        f.summary_ids.push_back(id);
      }
      r += length;
    }
  }
  return f;
}

std::string VersionOf(const Facts& f) {
  if (f.major == 0) return f.minor == 0 ? "5.0" : "5.1";
  if (f.major == 2) return f.minor == 0 ? "6.0" : "6.1+";
  return "";
}

const std::map<int, std::string> kFieldNames = {
    {1, "Abstract"},          {2, "Account"},        {5, "Author"},
    {13, "Comments"},         {14, "Creation Date"}, {17, "Descriptive Name"},
    {18, "Descriptive Type"}, {26, "Keywords"},      {39, "Revision Date"},
    {46, "Subject"},          {48, "Typist"}};

std::string Json(const std::optional<std::string>& v) {
  return v ? *v : "null";
}

// Runs kestrand with `args` writing into `out`; returns the exit status.
int RunToFile(const std::vector<std::string>& args, const std::string& out) {
  const auto run = RunProgram("kestrand", args);
  WriteFile(out, run.out);
  return run.exit_status;
}

TEST(KestrandInventory, CorpusRecordsMatchAnIndependentReading) {
  WPTEST_NEEDS_CORPUS(wptest::CorpusManifestPath());
  const std::string corpus = wptest::CorpusDirectory();
  TempDir dir;
  ASSERT_EQ(RunToFile({"--format=jsonl", corpus + "/*.*"}, dir / "out.jsonl"), 0);
  ASSERT_EQ(RunToFile({"--format=csv", corpus + "/*.*"}, dir / "out.csv"), 0);
  const auto json = wptest::ReadJsonLines(dir / "out.jsonl");
  const auto csv = wptest::ReadCsvRecords(dir / "out.csv");
  ASSERT_TRUE(json && csv) << "jq or Python refused the output";
  std::map<std::string, JsonRecord> by_path;
  // Keyed by file name: the paths are the expanded ones, links resolved.
  const auto base = [](const std::string& p) { return p.substr(p.rfind('/') + 1); };
  for (const JsonRecord& r : *json) by_path[base(*r.at("path"))] = r;
  std::map<std::string, std::map<std::string, std::string>> csv_by_path;
  for (const auto& r : *csv) csv_by_path[base(r.at("path"))] = r;
  std::size_t with_fields = 0;
  for (const auto& row : wptest::ReadCorpusManifest()) {
    const std::string& path = row[0];
    const Facts f = ReadFacts(corpus + "/" + path);
    SCOPED_TRACE(row[0]);
    if (!f.signature) {
      EXPECT_EQ(by_path.count(path), 0u);
      continue;
    }
    ASSERT_EQ(by_path.count(path), 1u);
    ASSERT_EQ(csv_by_path.count(path), 1u);
    const JsonRecord& j = by_path[path];
    const auto& c = csv_by_path[path];
    const std::string password = f.key != 0 ? "true" : "false";
    const std::string version = VersionOf(f);
    const std::string packets = f.packets ? std::to_string(*f.packets) : "";
    std::string summary = f.packets ? (f.has_summary ? "true" : "false") : "";
    if (f.major == 0) {
      summary = row[11].find("SUMMARY packet") != std::string::npos ? "true" : "false";
    }
    const std::map<std::string, std::string> expected = {
        {"size", std::to_string(f.size)},
        {"product", std::to_string(f.product)},
        {"file_type", std::to_string(f.file_type)},
        {"major", std::to_string(f.major)},
        {"minor", std::to_string(f.minor)},
        {"prefix_size", std::to_string(f.prefix)},
        {"text_size", std::to_string(static_cast<long long>(f.size) - f.prefix)},
        {"password_protected", password},
        {"packets", packets},
        {"summary", summary},
        {"deleted_packet_bytes", f.packets ? std::to_string(f.deleted) : ""},
        {"printer_data_bytes", f.packets ? std::to_string(f.printer) : ""},
    };
    for (const auto& [key, value] : expected) {
      EXPECT_EQ(c.at(key), value) << key;
      EXPECT_EQ(Json(j.at(key)), value.empty() ? "null" : "json:" + value) << key;
    }
    EXPECT_EQ(Json(j.at("version")), version.empty() ? "null" : version);
    EXPECT_EQ(c.at("version"), version);
    // The manifest, written by other hands, agrees on the header.
    EXPECT_EQ(row[5], std::to_string(f.product));
    EXPECT_EQ(row[10], std::to_string(f.prefix));
    if (f.major != 2) continue;
    std::string names_json = "json:[";
    std::string names_csv;
    for (int id : f.summary_ids) {
      ASSERT_EQ(kFieldNames.count(id), 1u) << "field " << id << ": add its name to the test";
      names_json += (names_json.back() == '[' ? "\"" : ",\"") + kFieldNames.at(id) + "\"";
      names_csv += (names_csv.empty() ? "" : "; ") + kFieldNames.at(id);
    }
    EXPECT_EQ(Json(j.at("summary_fields")), names_json + "]");
    EXPECT_EQ(c.at("summary_fields"), names_csv);
    if (!f.summary_ids.empty()) ++with_fields;
  }
  EXPECT_GT(with_fields, 10u);
  EXPECT_EQ(Json(by_path["testWordPerfect_5_1.wp"].at("summary_fields")),
            R"(json:["Descriptive Name","Author","Typist"])");
}

// The figures of a record count each byte of the file at most once: packets
// that share bytes count them once, data and a document area past the end
// of the file count up to the end; no size is negative, and a document
// area that begins past the end is warned of. The text report keeps its
// own figures.
TEST(KestrandInventory, FiguresNeverExceedTheFile) {
  wptest::Wp6Builder past_end;
  past_end.Document("Text").DocumentAreaOverride(100000);
  const struct {
    const char* what;
    wp::Bytes file;
    std::string figure;   // the column checked
    std::string value;    // its value, "size" for the file's size
    std::string warning;  // a part of the warnings
  } cases[] = {
      {"deleted packets sharing bytes", wptest::SharedPacketDataDoc(0, 10), "deleted_packet_bytes",
       "4000", "packet(s) overlap another"},
      {"printer packets sharing bytes", wptest::SharedPacketDataDoc(0x20, 10), "printer_data_bytes",
       "4000", "packet(s) overlap another"},
      {"document area past the end", past_end.Build(), "text_size", "0",
       "the document area begins at byte 100000, past the end of the file"},
      {"document area past the end", past_end.Build(), "prefix_size", "size",
       "the document area begins at byte 100000, past the end of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.figure);
    TempDir dir;
    WriteFile(dir / "f.wpd", c.file);
    const std::string value = c.value == "size" ? std::to_string(c.file.size()) : c.value;
    ASSERT_EQ(RunToFile({"--format=jsonl", dir / "f.wpd"}, dir / "out.jsonl"), 0);
    ASSERT_EQ(RunToFile({"--format=csv", dir / "f.wpd"}, dir / "out.csv"), 0);
    const auto json = wptest::ReadJsonLines(dir / "out.jsonl");
    const auto csv = wptest::ReadCsvRecords(dir / "out.csv");
    ASSERT_TRUE(json && csv);
    ASSERT_EQ(json->size(), 1u);
    ASSERT_EQ(csv->size(), 1u);
    EXPECT_EQ(Json(json->front().at(c.figure)), "json:" + value);
    EXPECT_EQ(csv->front().at(c.figure), value);
    EXPECT_NE(csv->front().at("warnings").find(c.warning), std::string::npos)
        << csv->front().at("warnings");
  }
  // The text report shows the sizes the header gives.
  TempDir dir;
  const wp::Bytes file = past_end.Build();
  WriteFile(dir / "f.wpd", file);
  const auto text = RunProgram("kestrand", {dir / "f.wpd"});
  const std::size_t label = text.out.find(" Text   ");
  ASSERT_NE(label, std::string::npos) << text.out;
  EXPECT_EQ(text.out[text.out.find_first_not_of(' ', label + 8)], '-') << text.out;
}

std::string Nul(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += n + '\0';
  return out;
}

TEST(KestrandInventory, ListedNamesOfEveryKind) {
  TempDir dir;
  const wp::Bytes doc = wptest::Wp6Builder().Build();
  const std::vector<std::string> names = {dir / "new\nline.wpd", dir / "say \"hi\", then.wpd",
                                          dir / "bad\xff\xfe.wpd",
                                          dir / "*.wpd"};  // a literal name, not a wildcard
  for (const auto& n : names) WriteFile(n, doc);
  WriteFile(dir / "other.wpd", doc);
  const std::string missing = dir / "missing.wpd";
  std::vector<std::string> listed = names;
  listed.push_back(missing);
  wptest::RunOptions options;
  options.input = Nul(listed);
  const auto run = RunProgram("kestrand", {"--files0-from=-", "--format=jsonl"}, options);
  EXPECT_EQ(run.exit_status, 1);
  WriteFile(dir / "out.jsonl", run.out);
  const auto records = wptest::ReadJsonLines(dir / "out.jsonl");
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const JsonRecord& r = (*records)[i];
    SCOPED_TRACE(i);
    const bool valid = listed[i].find('\xff') == std::string::npos;
    if (valid) {
      EXPECT_EQ(*r.at("path"), listed[i]);
      EXPECT_EQ(r.count("path_bytes"), 0u);
    } else {
      EXPECT_EQ(wptest::DecodeBase64(*r.at("path_bytes")), listed[i]);
    }
    if (listed[i] == missing) {
      EXPECT_EQ(*r.at("error"), "No such file or directory");
    } else {
      EXPECT_EQ(r.count("error"), 0u);
      EXPECT_EQ(Json(r.at("packets")), "json:0");
    }
  }
  // The same list as CSV, read by Python.
  const auto csv_run = RunProgram("kestrand", {"--format=csv", "--files0-from=-"}, options);
  WriteFile(dir / "out.csv", csv_run.out);
  const auto rows = wptest::ReadCsvRecords(dir / "out.csv");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), listed.size());
  EXPECT_EQ((*rows)[0].at("path"), names[0]);
  EXPECT_EQ((*rows)[1].at("path"), names[1]);
  EXPECT_EQ(wptest::DecodeBase64((*rows)[2].at("path_bytes")), names[2]);
  EXPECT_EQ((*rows)[4].at("error"), "No such file or directory");
  // In the text report too, every listed name gets its line.
  const auto text = RunProgram("kestrand", {"--files0-from=-"}, options);
  EXPECT_EQ(text.exit_status, 1);
  EXPECT_NE(text.out.find("\n" + names[0] + "\n Prefix "), std::string::npos);
  EXPECT_NE(text.out.find("Cannot open " + missing + ": No such file or directory"),
            std::string::npos);
}

// A 5.x summary whose strings hold extended characters C0 n s C0: one with
// a zero byte inside ends no string, so every field keeps its own name, and
// a string of extended blanks holds nothing.
TEST(KestrandInventory, Wp5SummaryStringsWithExtendedCharacters) {
  using wptest::Wp5ExtendedChar;
  TempDir dir;
  const std::string alpha = Wp5ExtendedChar(8, 0);
  const std::string blank = Wp5ExtendedChar(0, ' ');
  const wp::Bytes summary =
      wptest::Wp5SummaryStrings({"11-03-91 04:12p", alpha + Wp5ExtendedChar(11, 40), "",
                                 "J" + alpha, blank + blank, "", "", alpha});
  WriteFile(dir / "ext.wp", wptest::Wp5Builder().Add(1, summary).Document("Text").Build());
  const auto run = RunProgram("kestrand", {"--format=jsonl", dir / "ext.wp"});
  ASSERT_EQ(run.exit_status, 0) << run.console;
  WriteFile(dir / "out.jsonl", run.out);
  const auto records = wptest::ReadJsonLines(dir / "out.jsonl");
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ(Json(records->front().at("summary_fields")),
            R"(json:["Creation Date","Descriptive Name","Author","Keywords"])");
  EXPECT_EQ(Json(records->front().at("warnings")), "json:[]");
}

TEST(KestrandInventory, CommandLineAndListErrors) {
  TempDir dir;
  const struct {
    std::vector<std::string> args;
    std::string input;
    const char* console;
  } cases[] = {
      {{"--format=xml", "*.wpd"}, "", "Command Line Error: --format=xml"},
      {{"--files0-from=", "--format=jsonl"}, "", "Command Line Error: --files0-from="},
      {{"--files0-from=-", "a.wpd"}, "", "Command Line Error: a.wpd"},
      {{"--files0-from=" + (dir / "nolist")}, "", "Cannot read file list "},
      {{"--files0-from=-", "--format=jsonl"},
       std::string("a\0\0b", 4),
       "standard input: name 2 of the list is empty"},
      {{"--files0-from=-", "--format=jsonl"},
       std::string("\0", 1),
       "standard input: name 1 of the list is empty"},
  };
  for (const auto& c : cases) {
    wptest::RunOptions options;
    options.input = c.input;
    const auto r = RunProgram("kestrand", c.args, options);
    EXPECT_EQ(r.exit_status, 1) << c.console;
    EXPECT_NE(r.console.find(c.console), std::string::npos) << r.console;
  }
}

TEST(KestrandInventory, RunsJoinWithoutSecondHeader) {
  TempDir dir;
  WriteFile(dir / "a.wpd", wptest::Wp6Builder().Build());
  WriteFile(dir / "b.wpd", wptest::Wp6Builder().Build());
  const auto first = RunProgram("kestrand", {"--format=csv", dir / "a.wpd"});
  const auto second = RunProgram("kestrand", {"--format=csv", "--no-header", dir / "b.wpd"});
  EXPECT_EQ(first.out.substr(0, 8), "\"path\",\"");
  EXPECT_EQ(second.out.substr(0, 2 + (dir / "b.wpd").size()), "\"" + (dir / "b.wpd") + "\"");
  WriteFile(dir / "joined.csv", first.out + second.out);
  const auto rows = wptest::ReadCsvRecords(dir / "joined.csv");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 2u);
  // The banner stays off standard output in the record formats.
  const auto lines = RunProgram("kestrand", {"--format=jsonl", dir / "a.wpd"});
  EXPECT_EQ(lines.out.substr(0, 9), "{\"path\":\"");
  EXPECT_NE(lines.console.find("Kestrand -- Version 1.0"), std::string::npos);
}

long MaxChildKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

// A list of a million names (none of which exists) is read as it comes:
// the run takes no more memory than one of a thousand names.
TEST(KestrandInventory, MemoryStaysFlatOverAMillionNames) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer holds freed memory back in its quarantine, so a
  // program's peak grows with the work it does whatever it keeps.
  GTEST_SKIP() << "peak memory says nothing under AddressSanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "peak memory says nothing under AddressSanitizer";
#endif
#endif
  TempDir dir;
  std::string small;
  for (int i = 0; i < 1000; ++i) small += dir / ("n" + std::to_string(i)) + '\0';
  WriteFile(dir / "small", small);
  {
    std::ofstream big(dir / "big", std::ios::binary);
    for (int i = 0; i < 1000000; ++i) big << dir / ("n" + std::to_string(i)) << '\0';
  }
  wptest::RunOptions options;
  options.output_path = "/dev/null";
  options.timeout_seconds = 300;
  EXPECT_EQ(RunProgram("kestrand", {"--format=jsonl", "--files0-from=" + (dir / "small")}, options)
                .exit_status,
            1);
  const long small_peak = MaxChildKilobytes();
  EXPECT_EQ(RunProgram("kestrand", {"--format=jsonl", "--files0-from=" + (dir / "big")}, options)
                .exit_status,
            1);
  const long big_peak = MaxChildKilobytes();
  EXPECT_LT(big_peak - small_peak, 4 * 1024) << small_peak << " KiB, then " << big_peak << " KiB";
}

// The shell of a test: the built programs first on the PATH, in `dir`.
std::optional<std::string> Shell(const std::string& dir, const std::string& script) {
  const std::string bin =
      wptest::ProgramPath("kestrand").substr(0, wptest::ProgramPath("kestrand").rfind('/'));
  return wptest::CommandOutput("cd " + wptest::Quoted(dir) + " && PATH=" + wptest::Quoted(bin) +
                               ":\"$PATH\" bash -c " +
                               wptest::Quoted("set -eo pipefail; " + script) + " 2>/dev/null");
}

// The audit-strip-audit loop of the README, on copies of real files and a
// file with deleted data: the first audit finds them, tolpan strips them in
// place, the second audit shows nothing left, and every document prints
// the same text as before (less its summary page).
TEST(KestrandInventory, AuditStripAuditLoop) {
  WPTEST_NEEDS_CORPUS("CTRLM.WCM", "TELEFONE.WPT", "TOPOPREC.WPD", "testWordPerfect_6_61.wpd");
  TempDir dir;
  wptest::MakeDirectory(dir / "archive");
  for (const char* name :
       {"CTRLM.WCM", "TELEFONE.WPT", "TOPOPREC.WPD", "testWordPerfect_6_61.wpd"}) {
    WriteFile(dir / ("archive/" + std::string(name)), wptest::ReadFile(wptest::CorpusPath(name)));
  }
  wptest::Wp6Builder deleted;
  deleted.StandardExtension();
  deleted.Add(0x12, wptest::SummaryRecord(5, "Author", wptest::SummaryText("A. Person")));
  deleted.Add(0, wp::Bytes(300, 'x'));
  deleted.Document("Dear reader");
  WriteFile(dir / "archive/LETTER.WPD", deleted.Build());
  std::map<std::string, std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "archive")) {
    before[entry.path()] = RunProgram("quorvel", {entry.path()}).out;
  }
  // The loop as the README shows it, line for line.
  const auto ran = Shell(dir.path(), R"(
    kestrand --format=jsonl 'archive/*.*' -E > before.jsonl
    jq -j 'select(.summary or .deleted_packet_bytes > 0) | .path + "\u0000"' before.jsonl > to-strip
    quorvel --files0-from=to-strip > text-before.txt
    xargs -0 -I{} tolpan {} -U -K < to-strip
    kestrand --format=jsonl 'archive/*.*' -E > after.jsonl
    jq -c '[.path, .summary, .deleted_packet_bytes]' after.jsonl   # false, 0 everywhere
    quorvel --files0-from=to-strip > text-after.txt
  )");
  ASSERT_TRUE(ran) << "the loop failed";
  const auto found = Shell(dir.path(), "tr '\\0' '\\n' < to-strip");
  ASSERT_TRUE(found) << "the loop failed";
  EXPECT_EQ(*found, dir / "archive/CTRLM.WCM\n" + dir / "archive/LETTER.WPD\n" +
                        dir / "archive/TELEFONE.WPT\n");
  const auto first = wptest::ReadJsonLines(dir / "before.jsonl");
  const auto second = wptest::ReadJsonLines(dir / "after.jsonl");
  ASSERT_TRUE(first && second);
  ASSERT_EQ(second->size(), 5u);
  for (const JsonRecord& r : *first) {
    if (r.at("path")->ends_with("LETTER.WPD")) {
      EXPECT_EQ(Json(r.at("deleted_packet_bytes")), "json:300");
      EXPECT_EQ(Json(r.at("summary_fields")), R"(json:["Author"])");
    }
  }
  for (const JsonRecord& r : *second) {
    SCOPED_TRACE(*r.at("path"));
    EXPECT_EQ(Json(r.at("summary")), "json:false");
    EXPECT_EQ(Json(r.at("summary_fields")), "json:[]");
    EXPECT_EQ(Json(r.at("deleted_packet_bytes")), "json:0");
    EXPECT_EQ(Json(r.at("warnings")), "json:[]");
    // tolpan drops the printer data of what it strips unless told to keep it.
    if (found->find(*r.at("path") + "\n") != std::string::npos) {
      EXPECT_EQ(Json(r.at("printer_data_bytes")), "json:0");
    }
  }
  for (const auto& [path, text] : before) {
    SCOPED_TRACE(path);
    const std::string after = RunProgram("quorvel", {path}).out;
    const bool had_summary = found->find(path + "\n") != std::string::npos;
    ASSERT_FALSE(after.empty());
    // The summary page, when there was one, ends with a form-feed line.
    EXPECT_EQ(after, had_summary ? text.substr(text.find("\n\f\n") + 3) : text);
  }
}

// The GNU parallel recipe of the README gives the records of one run, as a
// set, whatever names the tree holds.
TEST(KestrandInventory, ParallelRecipeGivesTheRecordsOfOneRun) {
  ASSERT_TRUE(wptest::CommandOutput("parallel --version > /dev/null"))
      << "GNU parallel is missing: scripts/install-deps.sh installs it";
  TempDir dir;
  const wp::Bytes doc = wptest::Wp6Builder().Build();
  for (int i = 0; i < 300; ++i) {
    wptest::MakeDirectory(dir / ("tree/d" + std::to_string(i % 7)));
    WriteFile(dir / ("tree/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".wpd"), doc);
  }
  WriteFile(dir / "tree/new\nline.wpd", doc);
  WriteFile(dir / "tree/bad\xff.wpd", doc);
  WriteFile(dir / "tree/plain.txt", std::string("not a WordPerfect file"));
  // The README's command, with blocks small enough to split this list.
  const auto parallel = Shell(dir.path(),
                              "find tree -type f -print0 |"
                              "  parallel --pipe --round-robin --recend '\\0' --block 2k -j4"
                              "    kestrand --files0-from=- --format=jsonl");
  const auto one =
      Shell(dir.path(), "find tree -type f -print0 | kestrand --files0-from=- --format=jsonl");
  ASSERT_TRUE(parallel && one);
  const auto lines = [](const std::string& text) {
    std::multiset<std::string> set;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      set.insert(text.substr(at, end - at));
      at = end + 1;
    }
    return set;
  };
  EXPECT_EQ(lines(*parallel), lines(*one));
  EXPECT_EQ(lines(*one).size(), 302u);
}

}  // namespace
