// garnelot and quorvel's print mode take NUL-separated lists of names, as
// kestrand does: every name literally, a missing one reported, the run
// going on to the end of the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/export_readers.h"
#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"

namespace {

using wptest::RunProgram;
using wptest::TempDir;
using wptest::WriteFile;

wp::Bytes Letter(const std::string& author, const std::string& text) {
  wptest::Wp6Builder b;
  b.Add(0x12, wptest::SummaryRecord(5, "Author", wptest::SummaryText(author)));
  b.Document(text);
  return b.Build();
}

struct Listed {
  std::string first, second, missing, list;
};

Listed MakeListed(const TempDir& dir) {
  Listed l{dir / "new\nline.wpd", dir / "*.wpd", dir / "missing.wpd", {}};
  WriteFile(l.first, Letter("Ada", "FirstLetter"));
  WriteFile(l.second, Letter("Bea", "SecondLetter"));
  WriteFile(dir / "other.wpd", Letter("Cy", "NeverListed"));
  l.list = l.first + '\0' + l.missing + '\0' + l.second + '\0';
  return l;
}

TEST(ListedNames, Garnelot) {
  TempDir dir;
  const Listed l = MakeListed(dir);
  wptest::RunOptions options;
  options.input = l.list;
  const auto jsonl = RunProgram("garnelot", {"--files0-from=-", "-o-", "--format=jsonl"}, options);
  EXPECT_EQ(jsonl.exit_status, 1);
  EXPECT_NE(jsonl.console.find(" Unable to find or open " + l.missing), std::string::npos);
  WriteFile(dir / "out.jsonl", jsonl.out);
  const auto records = wptest::ReadJsonLines(dir / "out.jsonl");
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ(*(*records)[0].at("name"), "new\nline");
  EXPECT_EQ(*(*records)[0].at("Author"), "Ada");
  EXPECT_EQ(*(*records)[1].at("name"), "*");
  EXPECT_EQ(*(*records)[1].at("Author"), "Bea");
  // Without the header row, the rows alone: they join another run's file.
  const auto csv =
      RunProgram("garnelot", {"--files0-from=-", "-o-", "--format=csv", "--no-header"}, options);
  const auto with_header =
      RunProgram("garnelot", {"--files0-from=-", "-o-", "--format=csv"}, options);
  EXPECT_EQ(csv.out.substr(0, 2), "\"\"");  // the volume column of the first record
  WriteFile(dir / "joined.csv", with_header.out + csv.out);
  const auto rows = wptest::ReadCsvRecords(dir / "joined.csv");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 4u);
  EXPECT_EQ((*rows)[3].at("Author"), "Bea");
}

TEST(ListedNames, QuorvelPrints) {
  TempDir dir;
  const Listed l = MakeListed(dir);
  WriteFile(dir / "list", l.list);
  const auto r = RunProgram("quorvel", {"--files0-from=" + (dir / "list")});
  EXPECT_EQ(r.exit_status, 1);
  const std::size_t first = r.out.find("FirstLetter");
  const std::size_t second = r.out.find("SecondLetter");
  EXPECT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(r.out.find("NeverListed"), std::string::npos);
  EXPECT_NE(r.console.find(l.missing + ": No such file or directory"), std::string::npos);
  const auto bad = RunProgram("quorvel", {"--files0-from=" + (dir / "nolist")});
  EXPECT_EQ(bad.exit_status, 1);
  EXPECT_NE(bad.console.find("Cannot read file list " + (dir / "nolist")), std::string::npos);
}

}  // namespace
