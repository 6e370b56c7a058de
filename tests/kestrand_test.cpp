/*
 * Tests the thousands formatter directly, then the kestrand program from outside, by running it
 * and comparing exit status, standard output and console text with exact strings. Where a test
 * makes its own files, SizedFile sets the two numbers a report rests on, the document-area offset
 * and the file length, and Block spells the expected report for one file. Blocks are joined in the
 * order the program must list the files, so that order is checked too. The last test reads a
 * corpus instead and builds its expected report from a manifest.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/file_checks.h"
#include "tests/support/run_program.h"
#include "tests/support/wp_builder.h"
#include "tools/text-size/text_size.h"

namespace {

using wptest::HeaderFields;
using wptest::MakeHeader;
using wptest::RunProgram;
using wptest::TempDir;
using wptest::WriteFile;

// Standard output opens with this text even when the run ends in a command line error or matches
// no file.
const std::string kBanner = wptest::ProgramBanner("kestrand");

TEST(FormatThousands, Table) {
  // The negative rows show that the sign does not count as a digit: -100000 gives "-100,000", with
  // no comma after the minus. The lowest value is written as a subtraction because 2147483648 does
  // not fit an int, and for the same reason it cannot simply be negated as a std::int32_t.
  const struct {
    std::int32_t n;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {100000, "100,000"},
      {999999, "999,999"},
      {1000000, "1,000,000"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {-999, "-999"},
      {-100000, "-100,000"},
      {2147483647, "2,147,483,647"},
      {-2147483647 - 1, "-2,147,483,648"},
  };
  for (const auto& c : cases) EXPECT_EQ(wp::kestrand::FormatThousands(c.n), c.text) << c.n;
}

// A file of `size` bytes whose header gives `prefix` as document-area offset.
wp::Bytes SizedFile(std::uint32_t prefix, std::size_t size, HeaderFields fields = {}) {
  // The prefix argument wins over an offset already set in fields.
  fields.document_area_offset = prefix;
  wp::Bytes b = MakeHeader(fields);
  // The max keeps the header whole: a size below the header's length gives a file of the header's
  // length, so a test that expects an exact total must ask for at least that much.
  b.resize(std::max<std::size_t>(size, b.size()), 0);
  return b;
}

// The figures come already padded to the report's 12 characters: "1,234" needs seven leading
// blanks. The first newline is the empty line that parts a block from the text before it.
std::string Block(const std::string& name, const char* prefix, const char* text,
                  const char* total) {
  return "\n" + name + "\n Prefix " + prefix + "\n Text   " + text + "\n Total  " + total + "\n";
}

TEST(Kestrand, ReportsSizesOfRecognisedFilesOnly) {
  TempDir dir;
  WriteFile(dir / "big.wpd", SizedFile(1234, 30000));
  // Neither an encryption key nor the product type and major version of the next file keeps a file
  // out of the report.
  WriteFile(dir / "pass.wpd", SizedFile(100, 200, {.encryption_key = 7}));
  WriteFile(dir / "prod.wpd", SizedFile(16, 16, {.product_type = 33, .major_version = 0}));
  // The offset lies past the end of the file, and the text size is still reported, as 1000 - 5000
  // = -4,000.
  WriteFile(dir / "neg.wpd", SizedFile(5000, 1000));
  // These five entries must leave no trace in the report: no signature, file type 72, a header
  // that stops after 11 bytes, no bytes at all, and a directory whose name fits the pattern.
  WriteFile(dir / "nosig.wpd", SizedFile(100, 200, {.signature = false}));
  WriteFile(dir / "macro.wcm", SizedFile(100, 200, {.file_type = 72}));
  WriteFile(dir / "short.wpd", wp::Bytes{0xFF, 'W', 'P', 'C', 0, 0, 0, 0, 1, 10, 2});
  WriteFile(dir / "empty.wpd", std::string());
  wptest::MakeDirectory(dir / "adir.wpd");
  // Opening a FIFO for reading normally blocks until a writer appears, so a program that did so
  // would hang here.
  ASSERT_EQ(::mkfifo((dir / "pipe.wpd").c_str(), 0644), 0);  // nobody writes to it
  WriteFile(dir / "name with space ü.wpd", SizedFile(16, 20));
  const auto r = RunProgram("kestrand", {dir / "*.*"});
  // The named pipe is never read: it gets its line, and the status says
  // that a file was left out.
  EXPECT_EQ(r.exit_status, 1);
  // The complaint about the pipe belongs to standard output, in the pipe's place among the sorted
  // names, so the console stays empty although the status is 1.
  EXPECT_EQ(r.console, "");
  const std::string d = dir.path() + "/";
  EXPECT_EQ(r.out,
            kBanner + Block(d + "big.wpd", "       1,234", "      28,766", "      30,000") +
                Block(d + "name with space ü.wpd", "          16", "           4", "          20") +
                Block(d + "neg.wpd", "       5,000", "      -4,000", "       1,000") +
                Block(d + "pass.wpd", "         100", "         100", "         200") +
                "Cannot open " + d + "pipe.wpd: not a regular file\n" +
                Block(d + "prod.wpd", "          16", "           0", "          16"));
}

TEST(Kestrand, UsageAndCommandLineErrors) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string console;
  } cases[] = {
      {{},
       0,
       kBanner + "Usage: Kestrand Infile [-E]\n"
                 "          Infile:  WP5 or 6 file. May include wildcards\n"
                 "           -E process wildcard through directory trEE\n"
                 "          Output to standard output. Pipe or redirect as needed\n",
       ""},
      {{"nothing-here", "-x"}, 1, kBanner, "Command Line Error: -x\n"},
      {{"nothing-here", "-e", "E"}, 1, kBanner, "Command Line Error: E\n"},
      {{"nothing-here", "/eX"}, 1, kBanner, "Command Line Error: /eX\n"},
      {{"nothing-here", "-e", "/E", "-"}, 0, kBanner, ""},
      // A folder that does not exist matches nothing.
      {{"/nonexistent/folder/*.wp", "-e"}, 0, kBanner, ""},
      // Options cannot come first: "-E" is taken as the file specification.
      {{"-E"}, 0, kBanner, ""},
      // A message of 255 characters is written whole.
      {{"x", "-" + std::string(234, 'E') + "q"},
       1,
       kBanner,
       "Command Line Error: -" + std::string(234, 'E') + "q\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    wptest::RunOptions o;
    // The directory stays empty, so relative specifications such as "nothing-here" or "-E" match
    // no file and the output is the banner alone.
    o.working_directory = dir.path();
    const auto r = RunProgram("kestrand", c.args, o);
    EXPECT_EQ(r.exit_status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.console, c.console);
  }
}

TEST(Kestrand, TreeWalkOrderAndRelativeSpecification) {
  TempDir dir;
  wptest::MakeDirectory(dir / "docs/b/c");
  // Directories and files are created out of name order, so the expected list cannot come from
  // creation order: a directory's own files come first, then its subdirectories by name.
  wptest::MakeDirectory(dir / "docs/a");
  wptest::MakeDirectory(dir / "docs/.hidden");
  wptest::MakeDirectory(dir / "docsx");
  for (const char* f : {"docs/2.wp", "docs/1.WP", "docs/b/3.wp", "docs/b/c/4.wp", "docs/a/5.wp",
                        "docs/.hidden/6.wp", "docsx/7.wp", "docs/b/8.txt"}) {
    WriteFile(dir / f, SizedFile(16, 16));
  }
  // The target is relative to docs/b, so the link leads back to docs. A walk that followed it
  // would list the same files again.
  ASSERT_EQ(::symlink("..", (dir / "docs/b/loop").c_str()), 0);
  wptest::RunOptions o;
  o.working_directory = dir.path();
  const auto r = RunProgram("kestrand", {"./docs/*.wp", "-E"}, o);
  EXPECT_EQ(r.exit_status, 0);
  std::vector<std::string> names;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // Keeps just the lines that start with the directory's path, which are the file names, as the
    // figures start with a blank. The + 1 drops the slash, leaving "docs/1.WP".
    if (line.rfind(dir.path(), 0) == 0) names.push_back(line.substr(dir.path().size() + 1));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"docs/1.WP", "docs/2.wp", "docs/a/5.wp", "docs/b/3.wp",
                                             "docs/b/c/4.wp"}));
  // Without -E only the starting directory.
  const auto flat = RunProgram("kestrand", {"docs/*.wp"}, o);
  // A relative specification is still reported with full paths.
  EXPECT_EQ(flat.out,
            kBanner +
                Block(dir.path() + "/docs/1.WP", "          16", "           0", "          16") +
                Block(dir.path() + "/docs/2.wp", "          16", "           0", "          16"));
}

TEST(Kestrand, UnreadableFileIsSkippedSilently) {
  TempDir dir;
  WriteFile(dir / "a.wp", SizedFile(16, 16));
  WriteFile(dir / "b.wp", SizedFile(16, 20));
  ::chmod((dir / "a.wp").c_str(), 0);
  // Root reads every file: the program then runs as an ordinary user.
  wptest::RunOptions options;
  // Permission bits do not stop root, so a.wp would be readable. The other user needs to enter the
  // directory and read b.wp, while a.wp keeps mode 0.
  if (::geteuid() == 0) {
    ::chmod(dir.path().c_str(), 0755);
    ::chmod((dir / "b.wp").c_str(), 0644);
    options.user_id = 65534;
    options.group_id = 65534;
  }
  const auto r = RunProgram("kestrand", {dir / "*.wp"}, options);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.console, "");
  EXPECT_EQ(r.out, kBanner + Block(dir / "b.wp", "          16", "           4", "          20"));
}

// Expected report of the corpus, computed from the manifest of its files
// (size, file type and document-area offset), not from the program's code.
std::string IndependentThousands(long long n) {
  std::string s = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of three:
    // in 28766 that is at i = 2, giving "28,766". The sign is added afterwards so that it does not
    // shift the groups.
    if (i > 0 && (s.size() - i) % 3 == 0) out += ',';
    out += s[i];
  }
  if (n < 0) out = "-" + out;
  // The sign and commas count towards the 12 characters, so "-4,000" gets six blanks. Longer text
  // is left as it is.
  if (out.size() < 12) out = std::string(12 - out.size(), ' ') + out;
  return out;
}

TEST(Kestrand, CorpusReportMatchesManifest) {
  WPTEST_NEEDS_CORPUS(wptest::CorpusManifestPath());
  const std::string corpus = wptest::CorpusDirectory();
  const auto manifest = wptest::ReadCorpusManifest();
  ASSERT_FALSE(manifest.empty()) << "corpus manifest missing";
  std::vector<std::string> names;
  std::map<std::string, std::string> blocks;
  for (const std::vector<std::string>& cols : manifest) {
    // Column 10 is the highest one read below, hence at least 11 columns.
    ASSERT_GE(cols.size(), 11u) << "a manifest row is short";
    // file, repo, path, commit, size, product, file type, major, minor, encrypted, offset
    if (cols[6] != "10") continue;
    const long long size = std::stoll(cols[4]);
    const long long prefix = std::stoll(cols[10]);
    const std::string name = corpus + "/" + cols[0];
    names.push_back(cols[0]);
    blocks[cols[0]] = "\n" + name + "\n Prefix " + IndependentThousands(prefix) + "\n Text   " +
                      IndependentThousands(size - prefix) + "\n Total  " +
                      IndependentThousands(size) + "\n";
  }
  std::sort(names.begin(), names.end());
  std::string expected = kBanner;
  for (const auto& n : names) expected += blocks[n];
  // Guards against a manifest that yields few rows, with which the comparison would prove little.
  ASSERT_GT(names.size(), 30u);
  const auto r = RunProgram("kestrand", {corpus + "/*.*"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.console, "");
  EXPECT_EQ(r.out, expected);
  // The tree walk over the corpus folder (no subdirectories) gives the same.
  EXPECT_EQ(RunProgram("kestrand", {corpus + "/*.*", "-e"}).out, expected);
}

}  // namespace
