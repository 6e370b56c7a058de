// End-to-end runs of the built garnelot: merge file bytes, console text,
// standard output and exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/file_system.h"
#include "tests/support/corpus.h"
#include "tests/support/merge_codes.h"
#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"
#include "tools/summary-merger/merge_format.h"
#include "tools/summary-merger/output_format.h"
#include "tools/summary-merger/volume_label.h"

namespace {

using wp::Bytes;
using wptest::Concat;
using wptest::RunProgram;
using wptest::RunResult;
using wptest::SummaryRecord;
using wptest::SummaryText;
using wptest::TempDir;
using wptest::ToBytes;
namespace g = wp::garnelot;
// These names are aliases for the byte sequences that the expected files below are put together
// from. The tests rely on their lengths: the file start is 30 bytes and the record end 31, numbers
// that reappear as literals where output is sliced.
const Bytes& kFieldAndReturn = wptest::kMergeFieldAndReturn;
const Bytes& kRecordAndPageEnd = wptest::kMergeRecordAndPageEnd;
const Bytes& kNewFileStart = wptest::kMergeNewFileStart;

// The summary goes in as packet type 18, behind a packet of another type, so it is not the first
// one added. `summary` is a run of finished records. Callers also pass malformed runs here,
// because the bytes are handed to the builder as they are.
Bytes Doc(const Bytes& summary, std::string_view text = "Text") {
  wptest::Wp6Builder b;
  b.StandardExtension();
  b.Add(0x23, Bytes(20, 7));
  b.Add(18, summary);
  b.Document(text);
  return b.Build();
}
// This is a 6.0 document without a type 18 packet. A plain run passes it over, -A or -C gives it a
// record, and -S lists it on standard output.
Bytes DocWithoutSummary(std::string_view text = "Plain") {
  wptest::Wp6Builder b;
  b.Add(0x23, Bytes(20, 7));
  b.Document(text);
  return b.Build();
}
// Builds a one-record summary with field number 5, the number that the configuration files of
// these tests name to select it.
Bytes AuthorSummary(std::string_view author) {
  return SummaryRecord(5, "Author", SummaryText(author));
}

// Sets the file's last-write time to the given day at `hour`:`minute` UTC.
void SetDate(const std::string& path, int year, int month, int day, int hour = 12, int minute = 0) {
  // `tm` counts years from 1900 and months from 0, so 1993, 5, 7 becomes 93, 4, 7. `timegm` reads
  // the fields as UTC, so the time zone of the machine does not shift the day. The assertion
  // leaves this helper but not the test that called it.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  const timespec when{::timegm(&tm), 0};
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Reads the time back from the file, so that expected records match whatever moment the file was
// written at. A helper that returns a value cannot use ASSERT; if stat fails the test is marked
// failed and the zeroed time is packed.
std::uint32_t PackedTimeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return wp::PackDosTime(st.st_mtime);
}

// The six fixed fields of a record for `path` as garnelot writes them.
Bytes FixedPart(const std::string& directory, const std::string& entry_name) {
  // `directory` must end in a slash, since it is joined to the entry name by plain concatenation.
  // The file has to exist by now, because its size and time are read from disk. The bytes come
  // from the program's own AppendRecord, so a comparison with them checks which facts are written
  // and where; the encoding of names and dates is checked against literals in other tests.
  g::RecordFacts f;
  f.volume_label = g::VolumeLabel(directory);
  f.directory = directory;
  f.entry_name = entry_name;
  struct stat st {};
  EXPECT_EQ(::stat((directory + entry_name).c_str(), &st), 0);
  f.size = static_cast<std::uint64_t>(st.st_size);
  f.packed_time = PackedTimeOf(directory + entry_name);
  Bytes out;
  // With no fields wanted, the record is the six fixed fields followed directly by the record end.
  g::AppendRecord(f, nullptr, g::WantedFields{}, {}, {}, out);
  // Cutting the record end off lets a test put its expected optional fields after the fixed ones
  // and then close the record itself.
  out.resize(out.size() - kRecordAndPageEnd.size());
  return out;
}

// Empty content still gives the field end. That is how a wanted field appears when the document
// has no value for it, so later fields keep their place.
Bytes Field(const Bytes& content) {
  return Concat({content, kFieldAndReturn});
}

// Drops trailing newlines first, so "a\nb\n\n" gives "b" and not an empty line. Text without an
// inner newline comes back whole, and empty text stays empty.
std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const std::size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

// `stat` follows links, so a symbolic link whose target is missing counts as not existing.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// GoogleTest makes a new fixture object for each test, so files, outputs and locks of one test do
// not reach the next. Within a test they do persist from run to run, which the -U and lock tests
// depend on.
class GarnelotRun : public ::testing::Test {
 protected:
  // The trailing slash is the form that FixedPart and the directory field of a record need.
  std::string Dir() const { return tmp_.path() + "/"; }
  std::string Path(const std::string& name) const { return tmp_ / name; }
  // Creates missing parent folders first, so a name such as "top/sub/deeper/c.wpd" needs no
  // preparation.
  void Write(const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    wptest::WriteFile(Path(name), bytes);
  }
  // Unlike Write, this creates no folders; a name with a folder in it needs that folder to exist.
  void WriteText(const std::string& name, const std::string& text) {
    wptest::WriteFile(Path(name), text);
  }
  // The program runs inside the temporary folder, so relative names in `args` mean the same files
  // as Path(name). Tests that need an environment variable or another user fill in RunOptions and
  // call RunProgram themselves.
  RunResult Run(std::vector<std::string> args) {
    wptest::RunOptions options;
    options.working_directory = tmp_.path();
    return RunProgram("garnelot", args, options);
  }
  TempDir tmp_;
};

// Compares the whole file, so a stray byte before, between or after the parts fails the test.
// Standard output must stay empty because the banner and the closing count belong to the console
// stream.
TEST_F(GarnelotRun, NewFileHoldsTheStartAndOneExactRecord) {
  Write("docs/a.wpd", Doc(AuthorSummary("Ann Lee")));
  WriteText("author.cfg", "5\n");
  const RunResult r = Run({"docs/*.wpd", "-oout.wpd", "-gauthor.cfg"});
  EXPECT_EQ(r.exit_status, 0) << r.console;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.console.find("GARNELOT  Version 4\n"), std::string::npos);
  EXPECT_EQ(LastLine(r.console), "Added 1 summaries to " + Path("out.wpd"));
  // The blank inside a summary text comes out as byte 0x80, so "Ann Lee" is spelled here byte by
  // byte instead of through ToBytes.
  const Bytes expected = Concat({kNewFileStart, FixedPart(Dir() + "docs/", "a.wpd"),
                                 Field({'A', 'n', 'n', 0x80, 'L', 'e', 'e'}), kRecordAndPageEnd});
  EXPECT_EQ(wptest::ReadFile(Path("out.wpd")), expected);
}

// Five files match the wildcard and one record results. The others are passed over without an
// error: an older version, plain text, a file that ends after three bytes, and a 6.0 document
// without a summary.
TEST_F(GarnelotRun, DefaultFieldsAndWrongFilesSkipped) {
  // The records are stored in the order 46, 39, 1, 14, 5, which is deliberately not ascending, so
  // the expected output shows that fields are written by number and not in stored order.
  Bytes summary =
      Concat({SummaryRecord(46, "Subject", SummaryText("S")),
              SummaryRecord(39, "Revision Date", wptest::SummaryDateContent(1990, 1, 2), 4),
              SummaryRecord(1, "Abstract", SummaryText("Ab")),
              SummaryRecord(14, "Creation Date", wptest::SummaryDateContent(1993, 5, 7), 4),
              AuthorSummary("Au")});
  Write("a.wpd", Doc(summary));
  Write("b.wpd", Concat({wptest::MakeHeader({.major_version = 0}), Bytes(100, 0)}));  // 5.x
  Write("c.wpd", ToBytes("not a WordPerfect file at all"));
  Write("d.wpd", Bytes{0xFF, 'W', 'P'});
  Write("e.wpd", DocWithoutSummary());
  const RunResult r = Run({"*.wpd", "-oout.mrg"});
  EXPECT_EQ(r.exit_status, 0) << r.console;
  // Default fields 1, 2, 5, 14, 17, 18, 26, 46, 48; 39 never.
  const Bytes expected =
      Concat({kNewFileStart, FixedPart(Dir(), "a.wpd"), Field(ToBytes("Ab")), Field({}),
              Field(ToBytes("Au")), Field(ToBytes("1993/05/07")), Field({}), Field({}), Field({}),
              Field(ToBytes("S")), Field({}), kRecordAndPageEnd});
  EXPECT_EQ(wptest::ReadFile(Path("out.mrg")), expected);
  EXPECT_EQ(LastLine(r.console), "Added 1 summaries to " + Path("out.mrg"));
}

// Shows how the configuration file is read, using a document that holds fields 5, 6, 7 and 39. Its
// records are again stored out of order.
TEST_F(GarnelotRun, ConfigurationChoosesFields) {
  const Bytes summary = Concat({SummaryRecord(7, "", SummaryText("seven")), AuthorSummary("five"),
                                SummaryRecord(39, "", wptest::SummaryDateContent(1990, 1, 2), 4),
                                SummaryRecord(6, "", SummaryText("six"))});
  Write("a.wpd", Doc(summary));
  // In "5 6 7" the first number of the line counts and the rest is ignored. 39 is accepted but
  // yields nothing. "39\n7\r\n6" mixes line ends and lacks a last one, and gives 6 before 7
  // because output follows field numbers. An empty file selects no fields at all; it does not
  // bring the defaults back.
  const std::pair<std::string, Bytes> cases[] = {
      {"5 6 7\n", Field(ToBytes("five"))},
      {"39\n", {}},
      {"39\n7\r\n6", Concat({Field(ToBytes("six")), Field(ToBytes("seven"))})},
      {"", {}},
  };
  // The rounds share one output name. Without -U the file starts anew, so the record of the round
  // before is gone.
  for (const auto& [config, fields] : cases) {
    SCOPED_TRACE(config);
    WriteText("fields.cfg", config);
    const RunResult r = Run({"a.wpd", "-oout.wpd", "-gfields.cfg"});
    EXPECT_EQ(r.exit_status, 0) << r.console;
    EXPECT_EQ(wptest::ReadFile(Path("out.wpd")),
              Concat({kNewFileStart, FixedPart(Dir(), "a.wpd"), fields, kRecordAndPageEnd}));
  }
}

// Too few arguments are answered with the usage text and status 0, unlike the errors in the table
// below, which give 1. With "-oOUT" an output is already named, so the test also checks that it is
// not created.
TEST_F(GarnelotRun, UsageWithFewerThanTwoArguments) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"-oOUT"}}) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(
        r.console.find("   USAGE: >GARNELOT Infile [Infile] -oOfile [-gconfigfile] [options]\n"
                       "          Up to 5 Infiles, may include wildcards\n"),
        std::string::npos);
    EXPECT_EQ(LastLine(r.console), "              (do not combine -D with other options)");
    EXPECT_FALSE(Exists(Path("OUT")));
  }
}

// One row of the error table: a label for the failure trace, the arguments, and the exact last
// console line expected.
struct ErrorCase {
  const char* what;
  std::vector<std::string> args;
  std::string line;
};

// Each row has to end with status 1, leave no out.wpd behind and keep text.txt as it was. The last
// two matter where the fault shows up late, as in a configuration file or in the file to update.
TEST_F(GarnelotRun, FatalErrorsTable) {
  WriteText("stray.cfg", "5\n6x\n");
  WriteText("big.cfg", "52\n");
  WriteText("text.txt", "just text, not a merge file\n");
  Write("five.wpd", Concat({wptest::MakeHeader({.major_version = 0}), Bytes(100, 0)}));
  // Nothing opens the other end of this pipe, so a plain blocking open for reading would wait
  // forever. The row that uses it checks that the run reports the error and ends.
  ASSERT_EQ(::mkfifo(Path("pipe.wpd").c_str(), 0600), 0);
  // The date "-D0101" has four digits; the date filter test shows the accepted forms with six and
  // eight. In stray.cfg the first line is valid and the second, "6x", is not, so one good line
  // does not save the file. 52 is just above 51, the highest field number.
  const ErrorCase cases[] = {
      {"six inputs", {"a", "b", "c", "d", "e", "f", "-oout.wpd"}, "Too many Infiles"},
      {"unknown option", {"a", "-oout.wpd", "-x"}, "Command line error -x"},
      {"bad date", {"a", "-oout.wpd", "-D0101"}, "Command line error -D0101"},
      {"two outputs", {"a", "-oout.wpd", "-oother.wpd"}, "Command line error"},
      {"no input", {"-oout.wpd", "-A"}, "No input files specified"},
      {"no output", {"a", "-A"}, "No output file specified"},
      {"missing configuration", {"a", "-oout.wpd", "-gnone.cfg"}, "Problem reading none.cfg"},
      {"stray character",
       {"a", "-oout.wpd", "-gstray.cfg"},
       "Error in stray.cfg  Stray character?"},
      {"number too big", {"a", "-oout.wpd", "-gbig.cfg"}, "Number too big in big.cfg"},
      {"output directory missing", {"a", "-ono/such/dir/out.wpd"}, "Unable to create output file"},
      {"-U on a text file",
       {"a", "-otext.txt", "-U"},
       "File to update is not secondary merge file"},
      {"-U on a 5.x document",
       {"a", "-ofive.wpd", "-U"},
       "File to update is not secondary merge file"},
      {"-U on a named pipe nobody writes to",
       {"a", "-opipe.wpd", "-U"},
       "File to update is not secondary merge file"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes text_before = wptest::ReadFile(Path("text.txt"));
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(LastLine(r.console), c.line);
    EXPECT_FALSE(Exists(Path("out.wpd")));
    EXPECT_EQ(wptest::ReadFile(Path("text.txt")), text_before);
  }
  // The inputs a, x and y do not exist, yet the run succeeds. The failures in the table therefore
  // come from their own arguments and not from the absent input "a". Inputs may also follow
  // options.
  const RunResult five = Run({"a", "-A", "-B", "-C", "-R", "-S", "-E", "x", "y", "-oout.wpd"});
  EXPECT_EQ(five.exit_status, 0) << five.console;
}

// Checks the update from both ends: the old bytes stay as a prefix, and what follows is a record
// without a file start of its own.
TEST_F(GarnelotRun, UpdateAppendsWithoutTouchingOldBytes) {
  Write("a.wpd", Doc(AuthorSummary("First")));
  Write("new/b.wpd", Doc(AuthorSummary("Second")));
  // -U on a file that does not exist yet creates it.
  RunResult r = Run({"a.wpd", "-oout.wpd", "-U"});
  ASSERT_EQ(r.exit_status, 0) << r.console;
  const Bytes first = wptest::ReadFile(Path("out.wpd"));
  ASSERT_EQ(Bytes(first.begin(), first.begin() + 30), kNewFileStart);
  // The lower-case letter is deliberate, since options are accepted in either case.
  r = Run({"new/*.wpd", "-oout.wpd", "-u"});
  ASSERT_EQ(r.exit_status, 0) << r.console;
  EXPECT_EQ(LastLine(r.console), "Added 1 summaries to " + Path("out.wpd"));
  const Bytes second = wptest::ReadFile(Path("out.wpd"));
  ASSERT_GT(second.size(), first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), second.begin()));
  // The appended bytes are exactly one record: no second file start.
  EXPECT_EQ(Bytes(second.end() - 31, second.end()), kRecordAndPageEnd);
  // The search begins at offset 1 to step over the real file start at offset 0. The first four
  // bytes of the start are enough to reveal a second one further on.
  EXPECT_EQ(std::search(second.begin() + 1, second.end(), kNewFileStart.begin(),
                        kNewFileStart.begin() + 4),
            second.end());
  // Without -U the file starts anew.
  r = Run({"new/*.wpd", "-oout.wpd"});
  ASSERT_EQ(r.exit_status, 0);
  // The updated file is the first file plus one record, and the new file is the 30-byte start plus
  // that same record. With sizes of 200 and 380, for example, the record is 180 bytes and the new
  // file 210, which is 380 - 200 + 30.
  EXPECT_EQ(wptest::ReadFile(Path("out.wpd")).size(), second.size() - first.size() + 30);
}

// Every output format takes its own output back with -U: the records of a
// second run follow those of the first exactly as one run over both inputs
// writes them, in the file as on standard output.
TEST_F(GarnelotRun, EveryFormatUpdatesItsOwnOutput) {
  Write("a.wpd", Doc(AuthorSummary("A")));
  Write("b.wpd", Doc(AuthorSummary("B")));
  // The formats come from the program's own table, so one added there is tested here without a
  // change to this test.
  for (const g::OutputFormatEntry& entry : g::OutputFormats()) {
    const std::string format = "--format=" + std::string(entry.name);
    SCOPED_TRACE(format);
    const std::string once = "once." + std::string(entry.name);
    const std::string twice = "twice." + std::string(entry.name);
    ASSERT_EQ(Run({"a.wpd", "b.wpd", format, "-o" + once}).exit_status, 0);
    ASSERT_EQ(Run({"a.wpd", format, "-o" + twice}).exit_status, 0);
    const RunResult update = Run({"b.wpd", format, "-o" + twice, "-U"});
    ASSERT_EQ(update.exit_status, 0) << update.console;
    EXPECT_EQ(LastLine(update.console), "Added 1 summaries to " + Path(twice));
    EXPECT_EQ(wptest::ReadFile(Path(twice)), wptest::ReadFile(Path(once)));
    // Formats that cannot go to standard output end here; the file comparison above has already
    // covered them.
    if (!entry.to_standard_output) continue;
    const RunResult first = Run({"a.wpd", format, "-o-"});
    const RunResult second = Run({"b.wpd", format, "-o-", "-U"});
    ASSERT_EQ(second.exit_status, 0) << second.console;
    // With "-o-" there is no old file to look at, so -U alone tells the second run to leave out
    // whatever opens a new output. Joined, the two streams must then equal the file written in one
    // run.
    EXPECT_EQ(first.out + second.out, wptest::ReadText(Path(once)));
  }
}

// The limit day itself is included. on.wpd lies at its first minute and before.wpd one minute
// earlier, so a comparison that is off by a single step changes the count of 2.
TEST_F(GarnelotRun, DateFilterAtTheLimitAndTheDayBefore) {
  Write("d/on.wpd", Doc(AuthorSummary("on")));
  Write("d/before.wpd", Doc(AuthorSummary("before")));
  Write("d/after.wpd", Doc(AuthorSummary("after")));
  SetDate(Path("d/on.wpd"), 1993, 5, 7, 0, 0);
  SetDate(Path("d/before.wpd"), 1993, 5, 6, 23, 59);
  SetDate(Path("d/after.wpd"), 2001, 1, 1);
  WriteText("author.cfg", "5");
  // Both spellings are month, day, year and mean 7 May 1993; they differ in writing the year with
  // two or four digits. The expected records stand in name order, after.wpd before on.wpd, and not
  // in date order.
  for (const char* option : {"-D050793", "-D05071993"}) {
    SCOPED_TRACE(option);
    const RunResult r = Run({"d/*.wpd", "-oout.wpd", "-gauthor.cfg", option});
    ASSERT_EQ(r.exit_status, 0) << r.console;
    EXPECT_EQ(LastLine(r.console), "Added 2 summaries to " + Path("out.wpd"));
    EXPECT_EQ(wptest::ReadFile(Path("out.wpd")),
              Concat({kNewFileStart, FixedPart(Dir() + "d/", "after.wpd"), Field(ToBytes("after")),
                      kRecordAndPageEnd, FixedPart(Dir() + "d/", "on.wpd"), Field(ToBytes("on")),
                      kRecordAndPageEnd}));
  }
  // The file date is written as year/mm/dd.
  const Bytes out = wptest::ReadFile(Path("out.wpd"));
  // This date is a literal, while the dates in FixedPart come from the program's own code, so the
  // written form is pinned down independently here.
  const Bytes date = ToBytes("1993/05/07");
  EXPECT_NE(std::search(out.begin(), out.end(), date.begin(), date.end()), out.end());
}

// -A is what makes a mistake visible: it gives a record to a 6.0 document even without a summary,
// so an output read as an input would raise the count above 1.
TEST_F(GarnelotRun, OutputIsNeverReadAsAnInput) {
  Write("a.wpd", Doc(AuthorSummary("A")));
  // The link is made before its target exists, so during the first run it matches the wildcard but
  // leads to a file that is not there or is just being written.
  ASSERT_EQ(::symlink(Path("all.wpd").c_str(), Path("link.wpd").c_str()), 0);
  RunResult r = Run({"*.wpd", "-oall.wpd", "-A"});
  ASSERT_EQ(r.exit_status, 0) << r.console;
  EXPECT_EQ(LastLine(r.console), "Added 1 summaries to " + Path("all.wpd"));
  // Updating: the output, a valid 6.0 document by now, is matched by the
  // wildcard under its own name and through the link, and still skipped.
  r = Run({"*.wpd", "-oall.wpd", "-A", "-U"});
  ASSERT_EQ(r.exit_status, 0) << r.console;
  EXPECT_EQ(LastLine(r.console), "Added 1 summaries to " + Path("all.wpd"));
  // Named through the link as output, the real name is skipped as well.
  r = Run({"*.wpd", "-olink.wpd", "-A", "-U"});
  ASSERT_EQ(r.exit_status, 0) << r.console;
  EXPECT_EQ(LastLine(r.console), "Added 1 summaries to " + Path("link.wpd"));
}

// A document named as an input and, under any name that reaches it, as
// the output: the run stops before anything is written and the document
// stays as it was, in every format, new or updated.
TEST_F(GarnelotRun, OutputThatIsAnInputStopsTheRun) {
  // Kept in memory so that the file can be compared byte for byte after each run.
  const Bytes report = Doc(AuthorSummary("R"));
  Write("report.wpd", report);
  Write("other.wpd", Doc(AuthorSummary("O")));
  ASSERT_EQ(::symlink("report.wpd", Path("link.wpd").c_str()), 0);
  ASSERT_EQ(::link(Path("report.wpd").c_str(), Path("hard.wpd").c_str()), 0);
  WriteText("list.txt", "other.wpd\nreport.wpd\n");
  // The explicit length is needed because a plain C string would end at the first zero byte. 20
  // covers 9 + 1 for the first name, 8 + 1 for the second and the closing zero of the literal, so
  // the list ends in an empty name.
  WriteText("names0", std::string("other.wpd\0link.wpd\0", 20));
  const struct {
    const char* what;
    std::vector<std::string> inputs;
    std::string output;
    // A list is read while the run goes on, after the file to update has
    // been checked: only the merge file passes that check.
    bool with_update;
  } cases[] = {
      {"the same name", {"report.wpd"}, "report.wpd", true},
      {"the same name after another input", {"other.wpd", "report.wpd"}, "report.wpd", true},
      {"a symbolic link as the output", {"report.wpd"}, "link.wpd", true},
      {"a symbolic link as the input", {"link.wpd"}, "report.wpd", true},
      {"a hard link as the output", {"report.wpd"}, "hard.wpd", true},
      {"a line of a list file", {"@list.txt"}, "report.wpd", false},
      {"a name of --files0-from", {"--files0-from=names0"}, "report.wpd", false},
  };
  for (const auto& c : cases) {
    // The same clash is tried in a document format and in two text formats, since the check must
    // not depend on what the output would hold.
    for (const char* format : {"--format=merge", "--format=csv", "--format=jsonl"}) {
      for (const bool update : {false, true}) {
        // For an input named on the command line the clash is found before the file to update is
        // checked, so csv and jsonl give the same message with -U. For a name from a list the
        // check comes first and would reject report.wpd as csv or jsonl with another message, so
        // those combinations are left out.
        if (update && !c.with_update && std::string(format) != "--format=merge") continue;
        SCOPED_TRACE(std::string(c.what) + " " + format + (update ? " -U" : ""));
        std::vector<std::string> args = c.inputs;
        args.insert(args.end(), {format, "-o" + c.output});
        if (update) args.push_back("-U");
        const RunResult r = Run(args);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(LastLine(r.console), "Input and output filenames must be different");
        EXPECT_EQ(wptest::ReadFile(Path("report.wpd")), report);
        // The link must still be a link with its old target. A run that replaced the link itself
        // by a new file would make read_symlink throw.
        EXPECT_EQ(std::filesystem::read_symlink(Path("link.wpd")), "report.wpd");
        // No new file was left behind (the lock file stays, empty).
        for (const auto& entry : std::filesystem::directory_iterator(tmp_.path())) {
          // `rfind` with position 0 returns 0 exactly when the name begins with the prefix of the
          // working files, so a non-zero result means that none was left.
          EXPECT_NE(entry.path().filename().string().rfind(".wputils-", 0), 0u) << entry.path();
        }
      }
    }
  }
}

// Two updates of one output at once: the second waits for the first to put
// its file in place and starts from there, so that every record of both
// stays, in every format; a new (not -U) run over the same file waits the
// same way.
std::size_t RecordCount(const std::string& format, const std::string& path) {
  // Counts from the raw text without parsing, which works because the values written by the test
  // that uses it contain no line breaks.
  const std::string text = wptest::ReadText(path);
  // The heading line is taken off the count, so the file must have at least that line; with no
  // newline at all the unsigned subtraction would wrap round.
  if (format == "csv")
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
  if (format == "jsonl")
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  const Bytes bytes = ToBytes(text);
  std::size_t count = 0;
  // `at` moves one byte past the start of each match before the next search. When nothing more is
  // found the loop ends before the increment, so `at` does not pass the end.
  for (auto at = bytes.begin();; ++at) {
    at = std::search(at, bytes.end(), kRecordAndPageEnd.begin(), kRecordAndPageEnd.end());
    if (at == bytes.end()) break;
    ++count;
  }
  return count;
}

// Two runs race for one output. Which of them gets the lock first is left open, so the expected
// counts must hold for either order.
TEST_F(GarnelotRun, ConcurrentUpdatesKeepEveryRecord) {
  // Large enough that the two runs have a good chance to overlap, which a handful of documents
  // would hardly give.
  constexpr int kEach = 150;
  for (int i = 0; i < kEach; ++i) {
    Write(wptest::NumberedName("one/a", i, ".wpd"), Doc(AuthorSummary("one")));
    Write(wptest::NumberedName("two/b", i, ".wpd"), Doc(AuthorSummary("two")));
  }
  for (const std::string format : {"merge", "csv", "jsonl"}) {
    SCOPED_TRACE(format);
    const std::string out = "all." + format;
    for (const bool second_updates : {true, false}) {
      // Removes just the output. The lock file from the round before stays, so later rounds also
      // test taking a lock file that already exists.
      std::filesystem::remove(Path(out));
      // Puts one seed record in place, so that an update has something to lose and the counts
      // below can tell the outcomes apart.
      ASSERT_EQ(Run({"one/a0.wpd", "--format=" + format, "-o" + out}).exit_status, 0);
      auto run = [&](const std::string& spec, bool update) {
        std::vector<std::string> args = {spec, "--format=" + format, "-o" + out};
        if (update) args.push_back("-U");
        // `args` is copied into the task because the vector is local to this lambda and is gone
        // when the thread runs. The result has to be kept by the caller: the future of std::async
        // waits in its destructor, and dropping it would turn the race into two runs in sequence.
        return std::async(std::launch::async, [this, args] { return Run(args); });
      };
      auto first = run("one/*.wpd", true);
      auto second = run("two/*.wpd", second_updates);
      const RunResult a = first.get();
      const RunResult b = second.get();
      ASSERT_EQ(a.exit_status, 0) << a.console;
      ASSERT_EQ(b.exit_status, 0) << b.console;
      // A new run replaces whatever it finds, but never in the middle of an
      // update: the file holds the work of one run after the other (the
      // new one alone, or the update after it), never an update of the
      // file the new run replaced.
      const std::size_t count = RecordCount(format, Path(out));
      if (second_updates) {
        // The seed and both sets: 1 + 150 + 150 = 301. A lost update would show as 151.
        EXPECT_EQ(count, 1 + 2 * kEach);
      } else {
        // If the new run comes last, its 150 records stand alone; if the update follows it, there
        // are 300. A count of 151 would mean that an update of the seed file had replaced the new
        // run's work.
        EXPECT_TRUE(count == kEach || count == 2 * kEach) << count;
      }
    }
    // The lock file stays beside the output, empty, and a later run takes
    // the lock as if it were not there.
    EXPECT_EQ(wptest::ReadText(Path(out + ".lock")), "");
    EXPECT_EQ(Run({"one/a0.wpd", "--format=" + format, "-o" + out, "-U"}).exit_status, 0);
  }
}

// The test process plays the other run by holding the lock itself, so the waiting is certain and
// does not depend on timing.
TEST_F(GarnelotRun, UpdateGivesUpWhileAnotherRunHoldsTheOutput) {
  Write("a.wpd", Doc(AuthorSummary("A")));
  ASSERT_EQ(Run({"a.wpd", "-oall.wpd"}).exit_status, 0);
  const Bytes before = wptest::ReadFile(Path("all.wpd"));
  // O_CLOEXEC keeps this descriptor out of the started program. A flock belongs to the open file,
  // so an inherited copy could keep the lock alive after the test closes its own.
  const int holder = ::open(Path("all.wpd.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  wptest::RunOptions options;
  options.working_directory = tmp_.path();
  // One second keeps the test short, and the number comes back in the message that is compared
  // below.
  options.environment = {"GARNELOT_LOCK_TIMEOUT=1"};
  // Through a link to it as well: one file, one lock.
  ASSERT_EQ(::symlink("all.wpd", Path("link.wpd").c_str()), 0);
  for (const char* name : {"all.wpd", "link.wpd"}) {
    SCOPED_TRACE(name);
    const RunResult r = RunProgram("garnelot", {"a.wpd", std::string("-o") + name, "-U"}, options);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(LastLine(r.console),
              "Gave up after 1 seconds waiting for another run writing " + Path(name));
    EXPECT_EQ(wptest::ReadFile(Path("all.wpd")), before);
  }
  ::close(holder);
  // Closing the last descriptor released the lock. The same command now succeeds, which shows that
  // the lock was the only obstacle.
  const RunResult r = RunProgram("garnelot", {"a.wpd", "-oall.wpd", "-U"}, options);
  EXPECT_EQ(r.exit_status, 0) << r.console;
}

// A lock file one user left beside a shared output serves every other user
// who may replace the output: an existing one another user may not write is
// opened for reading, a new one gets the output's permissions. Where even
// reading is refused the run says so.
TEST_F(GarnelotRun, LockFileOfAnotherUserServesEveryUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  // Replacing the output means creating and renaming files in this folder, so the other user needs
  // write permission here and not just on the output.
  ASSERT_EQ(::chmod(tmp_.path().c_str(), 0777), 0);
  Write("a.wpd", Doc(AuthorSummary("A")));
  ASSERT_EQ(::chmod(Path("a.wpd").c_str(), 0644), 0);
  // The rows go from readable by others, through made by the program itself, to closed to others.
  // The last one has to end in an error that names the output, not in a run without a lock.
  const struct {
    const char* what;
    int lock_mode;  // of the lock file root leaves; -1: none, root's run makes it
    int exit_status;
    std::string line;
  } cases[] = {
      {"lock file of mode 0644", 0644, 0, "Added 1 summaries to " + Path("all.wpd")},
      {"lock file made by root's run", -1, 0, "Added 1 summaries to " + Path("all.wpd")},
      {"lock file of mode 0600", 0600, 1, "Cannot lock " + Path("all.wpd") + ": Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(Path("all.wpd.lock").c_str());
    ASSERT_EQ(Run({"a.wpd", "-oall.wpd"}).exit_status, 0);
    // This has to come before the second run in the else branch, because a new lock file takes its
    // permissions from the output that exists at that moment.
    ASSERT_EQ(::chmod(Path("all.wpd").c_str(), 0666), 0);
    if (c.lock_mode >= 0) {
      ASSERT_EQ(::chmod(Path("all.wpd.lock").c_str(), static_cast<mode_t>(c.lock_mode)), 0);
    } else {
      ::unlink(Path("all.wpd.lock").c_str());
      // The output is in place but its lock file is gone, so this run has to create the lock file
      // while an output with mode 0666 is there to copy from.
      ASSERT_EQ(Run({"a.wpd", "-oall.wpd"}).exit_status, 0);
      struct stat lock {};
      ASSERT_EQ(::stat(Path("all.wpd.lock").c_str(), &lock), 0);
      // The mask leaves the permission bits and drops the file type. The value must be 0666 even
      // where the usual umask would cut a new file down to 0644.
      EXPECT_EQ(lock.st_mode & 0777, 0666u);
    }
    wptest::RunOptions as_nobody;
    as_nobody.working_directory = tmp_.path();
    // An unprivileged user and group that own none of these files, so access depends on the
    // permissions for others alone.
    as_nobody.user_id = as_nobody.group_id = 65534;
    as_nobody.environment = {"GARNELOT_LOCK_TIMEOUT=1"};
    const RunResult r = RunProgram("garnelot", {"a.wpd", "-oall.wpd", "-U"}, as_nobody);
    EXPECT_EQ(r.exit_status, c.exit_status) << r.console;
    EXPECT_EQ(LastLine(r.console), c.line);
  }
}

// An output name of the longest length a folder takes (255 bytes) has no
// room for ".lock": its lock file gets a shorter name of its own, the same
// for every run, and holds off a second run as any lock does.
TEST_F(GarnelotRun, OutputOfTheLongestNameHasItsLock) {
  Write("a.wpd", Doc(AuthorSummary("A")));
  // These lengths surround the limit: 250 + 5 for ".lock" is 255 and just fits, 251 gives 256 and
  // is one too long, and 255 is the longest output name itself.
  for (const std::size_t length : {std::size_t{250}, std::size_t{251}, std::size_t{255}}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'n') + ".mrg";
    const RunResult first = Run({"a.wpd", "-o" + name});
    EXPECT_EQ(first.exit_status, 0) << first.console;
    EXPECT_EQ(LastLine(first.console), "Added 1 summaries to " + Path(name));
    const RunResult update = Run({"a.wpd", "-o" + name, "-U"});
    EXPECT_EQ(update.exit_status, 0) << update.console;
    // One lock file beside the output, whose name fits.
    std::vector<std::string> locks;
    for (const auto& entry : std::filesystem::directory_iterator(tmp_.path())) {
      const std::string file = entry.path().filename().string();
      if (file.ends_with(".lock")) locks.push_back(file);
    }
    // Exactly one lock file after two runs shows that both arrived at the same name. A second one
    // would mean that the runs do not exclude each other.
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_LE(locks[0].size(), 255u);
    // The lock name keeps at least the first 100 bytes of the output name, so the two can still be
    // matched by eye in a folder listing.
    EXPECT_EQ(locks[0].substr(0, 100), name.substr(0, 100));
    // A run that holds it keeps another from updating the output.
    const int holder = ::open(Path(locks[0]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    wptest::RunOptions options;
    options.working_directory = tmp_.path();
    // With a limit of 0 the run gives up without waiting, and the message still states the number.
    options.environment = {"GARNELOT_LOCK_TIMEOUT=0"};
    const RunResult held = RunProgram("garnelot", {"a.wpd", "-o" + name, "-U"}, options);
    EXPECT_EQ(held.exit_status, 1);
    EXPECT_EQ(LastLine(held.console),
              "Gave up after 0 seconds waiting for another run writing " + Path(name));
    ::close(holder);
    // The program leaves its lock file in place, so it is removed here together with the output;
    // otherwise the next length would find two lock files.
    ASSERT_EQ(::unlink(Path(locks[0]).c_str()), 0);
    ASSERT_EQ(::unlink(Path(name).c_str()), 0);
  }
}

// Compares three kinds of document: one with a summary, one without, and one with a password whose
// summary cannot be used.
TEST_F(GarnelotRun, DocumentsWithoutSummaryAndOptionS) {
  Write("a.wpd", Doc(AuthorSummary("A")));
  Write("b.wpd", DocWithoutSummary("Body text"));
  // The summary packet is really there, with the author "hidden", so the expected empty author
  // field at the end shows that it is not written out.
  wptest::Wp6Builder locked;
  locked.Password(0x1234);
  locked.Add(18, AuthorSummary("hidden"));
  Write("c.wpd", locked.Build());
  WriteText("fields.cfg", "1\n5\n");
  struct Case {
    std::vector<std::string> options;
    int records;
    std::string out;
  };
  // A line of the -S list holds the full path, the size in bytes and the date, separated by
  // blanks. Size and date are read from the file because both depend on how it was just written.
  const std::string b_line = Path("b.wpd") + " " +
                             std::to_string(wptest::ReadFile(Path("b.wpd")).size()) + " " +
                             g::PackedDateText(PackedTimeOf(Path("b.wpd"))) + "\n";
  const std::string c_line = Path("c.wpd") + " " +
                             std::to_string(wptest::ReadFile(Path("c.wpd")).size()) + " " +
                             g::PackedDateText(PackedTimeOf(Path("c.wpd"))) + "\n";
  // The password-protected document gets a record even without -A but is listed by -S as well.
  // That is why the plain count is 2 and the list has two lines, b and c. "-sa" shows that letters
  // can be joined and written in lower case.
  const Case cases[] = {
      {{}, 2, ""},
      {{"-S"}, 2, b_line + c_line},
      {{"-A"}, 3, ""},
      {{"-sa"}, 3, b_line + c_line},
  };
  for (const Case& c : cases) {
    // The output lies in a folder of its own, outside the reach of "*.wpd".
    std::vector<std::string> args = {"*.wpd", "-oout/m.wpd", "-gfields.cfg"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    wptest::MakeDirectory(Path("out"));
    const RunResult r = Run(args);
    ASSERT_EQ(r.exit_status, 0) << r.console;
    EXPECT_EQ(LastLine(r.console),
              "Added " + std::to_string(c.records) + " summaries to " + Path("out/m.wpd"));
    EXPECT_EQ(r.out, c.out);
  }
  // The password-protected document says so in its abstract; its summary
  // fields stay empty. With -C the document without summary gets its text.
  const RunResult r = Run({"*.wpd", "-oout/m.wpd", "-gfields.cfg", "-C"});
  ASSERT_EQ(r.exit_status, 0);
  // Fields 1 and 5 follow the fixed part of each record. The blank in "Body text" stays a plain
  // blank because it comes from the document text, whereas a blank in a summary text is written as
  // 0x80.
  EXPECT_EQ(wptest::ReadFile(Path("out/m.wpd")),
            Concat({kNewFileStart, FixedPart(Dir(), "a.wpd"), Field({}), Field(ToBytes("A")),
                    kRecordAndPageEnd, FixedPart(Dir(), "b.wpd"),
                    Field({'B', 'o', 'd', 'y', ' ', 't', 'e', 'x', 't'}), Field({}),
                    kRecordAndPageEnd, FixedPart(Dir(), "c.wpd"), Field(ToBytes("Passworded")),
                    Field({}), kRecordAndPageEnd}));
}

// Sets -R, -B and -A against two documents, one whose abstract is present but empty and one with a
// real abstract.
TEST_F(GarnelotRun, TopOfFileStandsInForTheAbstract) {
  // A text that opens with a bold word and runs past the 400-byte limit.
  Bytes text = {0xF2, 12, 0xF2};
  text.insert(text.end(), 600, 'w');
  wptest::Wp6Builder b;
  b.StandardExtension();
  // The abstract record exists but holds an empty text, which -B has to treat like a missing
  // abstract.
  b.Add(18, Concat({AuthorSummary("Au"), SummaryRecord(1, "Abstract", SummaryText(""))}));
  b.Document(text);
  Write("bold.wpd", b.Build());
  Write("stored.wpd", Doc(SummaryRecord(1, "Abstract", SummaryText("Kept")), "Body"));
  WriteText("abstract.cfg", "1\n");
  // The limit counts the letters and not the formatting codes: 400 of the 600 remain in addition
  // to the three bytes that turn bold on. The cut falls inside the bold text, so the code that
  // turns it off is added to keep bold from running on into the rest of the merge file.
  Bytes top = {0xF2, 12, 0xF2};
  top.insert(top.end(), 400, 'w');
  top.insert(top.end(), {0xF3, 12, 0xF3});
  struct Case {
    const char* option;
    Bytes bold_abstract, stored_abstract;
  };
  // -R takes the top of the file in both documents and so replaces "Kept" by "Body". -B does it
  // just where the abstract is empty. -A leaves abstracts alone, so the first document keeps an
  // empty field.
  const Case cases[] = {
      {"-R", top, ToBytes("Body")},
      {"-B", top, ToBytes("Kept")},
      {"-A", {}, ToBytes("Kept")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const RunResult r = Run({"*.wpd", "-oout.mrg", "-gabstract.cfg", c.option});
    ASSERT_EQ(r.exit_status, 0) << r.console;
    EXPECT_EQ(wptest::ReadFile(Path("out.mrg")),
              Concat({kNewFileStart, FixedPart(Dir(), "bold.wpd"), Field(c.bold_abstract),
                      kRecordAndPageEnd, FixedPart(Dir(), "stored.wpd"), Field(c.stored_abstract),
                      kRecordAndPageEnd}));
  }
}

// Compares against literal bytes and not through FixedPart, which would take the encoding from the
// code under test.
TEST_F(GarnelotRun, NameBytesOfCodePage437AndBlanksAreEncoded) {
  Write("my docs/caf\x82.wpd", Doc(AuthorSummary("A")));
  WriteText("none.cfg", "");
  const RunResult r = Run({"my docs/*.wpd", "-oout.wpd", "-gnone.cfg"});
  ASSERT_EQ(r.exit_status, 0) << r.console;
  const Bytes out = wptest::ReadFile(Path("out.wpd"));
  // Byte 0x82 of the file name becomes the four bytes that begin and end with 0xF0. The 0xDE right
  // behind them shows that the name field stops before ".wpd".
  const Bytes name = {'c', 'a', 'f', 0xF0, 0x29, 0x01, 0xF0, 0xDE};
  // The blank in the folder name becomes 0x80, and the slash stays as the last character of the
  // directory field. The search begins at "my" because the path before it changes with the
  // temporary folder.
  const Bytes directory = {'m', 'y', 0x80, 'd', 'o', 'c', 's', '/', 0xDE};
  EXPECT_NE(std::search(out.begin(), out.end(), name.begin(), name.end()), out.end());
  EXPECT_NE(std::search(out.begin(), out.end(), directory.begin(), directory.end()), out.end());
}

TEST_F(GarnelotRun, ListFilesAndTreeWalk) {
  Write("top/a.wpd", Doc(AuthorSummary("A")));
  Write("top/sub/b.wpd", Doc(AuthorSummary("B")));
  Write("top/sub/deeper/c.wpd", Doc(AuthorSummary("C")));
  Write("other/d.wpd", Doc(AuthorSummary("D")));
  // The list mixes what has to be tolerated: blanks around a name, an empty line, a line of blanks
  // and both kinds of line end. Two names remain, one of them with a wildcard.
  WriteText("list.txt", "  top/*.wpd  \n\n   \r\nother/d.wpd\r\n");
  struct Case {
    std::vector<std::string> args;
    int records;
    std::string out;
  };
  // The walk adds b and c to a, so 1 becomes 3, and it applies to names from a list too, so 2
  // becomes 4. An option may start with a slash. A missing list file is reported on standard
  // output, and the run carries on with its other inputs and ends with status 0.
  const Case cases[] = {
      {{"top/*.wpd", "-oout.wpd"}, 1, ""},
      {{"top/*.wpd", "-oout.wpd", "-E"}, 3, ""},
      {{"@list.txt", "-oout.wpd"}, 2, ""},
      {{"@list.txt", "-oout.wpd", "/e"}, 4, ""},
      {{"@missing.txt", "other/*.wpd", "-oout.wpd"}, 1, " Unable to find or open missing.txt\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    ASSERT_EQ(r.exit_status, 0) << r.console;
    EXPECT_EQ(LastLine(r.console),
              "Added " + std::to_string(c.records) + " summaries to " + Path("out.wpd"));
    EXPECT_EQ(r.out, c.out);
  }
  // Depth first: a's record, then b's, then c's.
  Run({"top/*.wpd", "-oout.wpd", "-E"});
  const std::string out = wptest::ReadText(Path("out.wpd"));
  EXPECT_LT(out.find("sub/"), out.find("deeper/"));
}

// Damage in one document changes the exit status to 1 and adds a line on standard output, but the
// records of the good documents are kept, in an update, in a new file and in a pipe.
TEST_F(GarnelotRun, DamagedInputGetsItsLineAndTheRunGoesOn) {
  // Enough documents for the buffer to be written out before the damaged
  // one, whose summary packet ends beyond the end of the file.
  for (int i = 0; i < 80; ++i) {
    // Two digits keep the names in numeric order from doc00 to doc79, and "zz" sorts behind them,
    // so the damaged document is reached last.
    char name[32];
    std::snprintf(name, sizeof name, "in/doc%02d.wpd", i);
    Write(name, Doc(AuthorSummary(std::string(100, 'x'))));
  }
  wptest::Wp6Builder damaged;
  wptest::Wp6Packet summary;
  summary.type = 18;
  summary.data = AuthorSummary("z");
  // The stated size is far beyond the few bytes supplied, and this mismatch is the damage under
  // test.
  summary.size = 100000;
  damaged.Add(summary);
  Write("in/zz.wpd", damaged.Build());
  Write("seed.wpd", Doc(AuthorSummary("seed")));
  ASSERT_EQ(Run({"seed.wpd", "-oold.wpd"}).exit_status, 0);
  const Bytes old = wptest::ReadFile(Path("old.wpd"));

  RunResult r = Run({"in/*.wpd", "-oold.wpd", "-U"});
  EXPECT_EQ(r.exit_status, 1);
  // The damaged document is named by its full path, followed by a colon and the reason. The
  // wording of the reason is left open.
  EXPECT_NE(r.out.find(Path("in/zz.wpd") + ": "), std::string::npos) << r.out;
  EXPECT_EQ(LastLine(r.console), "Added 80 summaries to " + Path("old.wpd"));
  const Bytes updated = wptest::ReadFile(Path("old.wpd"));
  // The authors alone make up 80 * 100 = 8000 bytes. Passing 10000 takes the fixed fields as well,
  // so this confirms complete records and not just the count in the message.
  EXPECT_GT(updated.size(), old.size() + 10000);
  EXPECT_TRUE(std::equal(old.begin(), old.end(), updated.begin()));

  r = Run({"in/*.wpd", "-onew.wpd"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(LastLine(r.console), "Added 80 summaries to " + Path("new.wpd"));
  EXPECT_TRUE(Exists(Path("new.wpd")));

  // An output that is no ordinary file (here a named pipe with a reader,
  // like /dev/null or a terminal) is written into and stays in place.
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  // A non-blocking open for reading returns although there is no writer yet, and its presence lets
  // the program open the pipe for writing. The test does not read from it, so the output has to
  // fit into the pipe's buffer.
  const int reader = ::open(Path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  r = Run({"in/*.wpd", "-opipe"});
  ::close(reader);
  EXPECT_EQ(r.exit_status, 1);
  struct stat pipe_stat {};
  // `lstat` looks at the name itself and does not follow links, so a pipe replaced by a regular
  // file or by a link is noticed.
  EXPECT_EQ(::lstat(Path("pipe").c_str(), &pipe_stat), 0);
  EXPECT_TRUE(S_ISFIFO(pipe_stat.st_mode));
}

// Unlike a packet that runs past the end of the file, damage inside the summary is tolerated: the
// status stays 0 and the document still gets its record.
TEST_F(GarnelotRun, DamagedSummariesNeverStopTheRun) {
  const Bytes good = AuthorSummary("ok");
  const Bytes cases[] = {
      SummaryRecord(5, "", SummaryText("a"), 0, 0),            // length 0
      SummaryRecord(5, "", SummaryText("a"), 0, 3),            // length below 6
      SummaryRecord(77, "", SummaryText("a")),                 // identifier outside 1-51
      SummaryRecord(5, "", wptest::SummaryUnits({'a', 'b'})),  // no zero end
      SummaryRecord(5, "", wptest::SummaryUnits({'k', 0xD4, 1, 0x7F, 0, 9, 0xD4, 0})),
      SummaryRecord(5, "", SummaryText("a"), 0, 9000),  // longer than the packet
      Bytes{1, 2, 3},                                   // a head cut short
  };
  int n = 0;
  // The seven packets become d0.wpd to d6.wpd, each in an otherwise sound document, so the packet
  // is the one thing wrong.
  for (const Bytes& packet : cases) Write(wptest::NumberedName("d", n++, ".wpd"), Doc(packet));
  wptest::Wp6Builder no_index;
  // Here and in the next document the summary is good, but the packet index that leads to it is
  // unusable. Both then count as documents without a summary.
  no_index.IndexMarker(7);
  no_index.Add(18, good);
  Write("e.wpd", no_index.Build());
  wptest::Wp6Builder count_zero;
  count_zero.CountOverride(0);
  count_zero.Add(18, good);
  Write("f.wpd", count_zero.Build());
  WriteText("author.cfg", "5");
  const RunResult r = Run({"*.wpd", "-oout.wpd", "-gauthor.cfg"});
  EXPECT_EQ(r.exit_status, 0) << r.console;
  // Seven records for the seven damaged packets; e.wpd and f.wpd add none because their summary is
  // not found and -A is not given.
  EXPECT_EQ(LastLine(r.console), "Added 7 summaries to " + Path("out.wpd"));
  const Bytes out = wptest::ReadFile(Path("out.wpd"));
  // Stops the test on a short file, since the next line copies 30 bytes and would read past the
  // end.
  ASSERT_GE(out.size(), 30u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 30), kNewFileStart);
}

// The shared corpus: one record per 6.0 document with a summary packet,
// one per 6.0 document with -A; wpd2text reads the merge file.
struct CorpusFacts {
  int wp6_documents = 0;
  int with_summary = 0;
};
CorpusFacts ReadManifest() {
  CorpusFacts facts;
  for (const std::vector<std::string>& cols : wptest::ReadCorpusManifest()) {
    // Column 11 is the highest one read below, so a shorter row is passed over before it is
    // indexed.
    if (cols.size() < 12) continue;
    if (cols[5] == "1" && cols[6] == "10" && cols[7] == "2" && cols[9] == "no") {
      ++facts.wp6_documents;
      // Looks for the mark anywhere in the column, which may list other things beside it. It names
      // packet type 18, the type that Doc uses for the summary.
      if (cols[11].find("summary(t18)") != std::string::npos) ++facts.with_summary;
    }
  }
  return facts;
}

// Gives back the converter's output, or an empty string if it cannot be started, in which case the
// searches in the test fail. The path is put between single quotes for the shell, so it must not
// contain one itself. The converter's own error messages are discarded.
std::string Wpd2Text(const std::string& path) {
  std::string out;
  FILE* p = ::popen(("/usr/bin/wpd2text '" + path + "' 2>/dev/null").c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// Real documents check the counts against the manifest, and an independent reader then checks that
// the merge file is a valid document.
TEST_F(GarnelotRun, CorpusOneRecordPerSummaryAndReadableByWpd2text) {
  WPTEST_NEEDS_CORPUS(wptest::CorpusManifestPath());
  const CorpusFacts facts = ReadManifest();
  // Guards against a manifest that is read wrongly: with counts of zero the comparisons below
  // would say little.
  ASSERT_GT(facts.with_summary, 10);
  const std::string spec = wptest::CorpusDirectory() + "/*";
  RunResult r = Run({spec, "-ocorpus.wpd"});
  ASSERT_EQ(r.exit_status, 0) << r.console;
  EXPECT_EQ(LastLine(r.console),
            "Added " + std::to_string(facts.with_summary) + " summaries to " + Path("corpus.wpd"));
  r = Run({spec, "-ocorpus-all.wpd", "-A"});
  ASSERT_EQ(r.exit_status, 0) << r.console;
  EXPECT_EQ(LastLine(r.console), "Added " + std::to_string(facts.wp6_documents) + " summaries to " +
                                     Path("corpus-all.wpd"));
  // The skip comes after both counts have been compared, so a machine without the converter still
  // runs that part.
  if (::access("/usr/bin/wpd2text", X_OK) != 0) GTEST_SKIP() << "wpd2text is not installed";
  const std::string text = Wpd2Text(Path("corpus.wpd"));
  const std::string directory = wptest::CorpusDirectory() + "/";
  // The accented letters are written as UTF-8 bytes, the form in which the converter prints them,
  // so finding them shows that extended characters survive the trip through the merge file. The
  // date and the folder come from the fixed fields or the summaries and must be readable too.
  for (const char* expected :
       {"ABBREV", "WCM", "Permite que usu\xC3\xA1rios manipulem m\xC3\xBAltiplas abrevia",
        "Ativa o inseridor de comando de macro.", "SCOT", "1995/11/15", directory.c_str()}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
}

}  // namespace
