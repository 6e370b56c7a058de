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

// quorvel prints a heading before each document whenever the run prints
// more than one, named on the command line or listed, and none for one.
TEST(ListedNames, QuorvelHeadsEveryDocumentOfARunOfSeveral) {
  const struct {
    const char* what;
    std::vector<std::string> named;
    std::vector<std::string> listed;
  } cases[] = {
      {"one named, one listed", {"a.wpd"}, {"b.wpd"}},
      {"two named, one listed", {"a.wpd", "c.wpd"}, {"b.wpd"}},
      {"none named, two listed", {}, {"a.wpd", "b.wpd"}},
      {"one named alone", {"a.wpd"}, {}},
      {"one listed alone", {}, {"b.wpd"}},
  };
  TempDir dir;
  for (const char* name : {"a.wpd", "b.wpd", "c.wpd"}) {
    WriteFile(dir / name, Letter("Ada", std::string("TextOf") + name[0]));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string list;
    for (const std::string& name : c.listed) list += dir / name + '\0';
    WriteFile(dir / "list", list);
    std::vector<std::string> args;
    for (const std::string& name : c.named) args.push_back(dir / name);
    if (!c.listed.empty()) args.push_back("--files0-from=" + (dir / "list"));
    const auto r = RunProgram("quorvel", args);
    EXPECT_EQ(r.exit_status, 0) << r.console;
    std::vector<std::string> printed = c.named;
    printed.insert(printed.end(), c.listed.begin(), c.listed.end());
    const bool several = printed.size() > 1;
    std::size_t at = 0;
    for (const std::string& name : printed) {
      EXPECT_NE(r.out.find("TextOf" + name.substr(0, 1)), std::string::npos) << r.out;
      const std::size_t heading = r.out.find("==> " + (dir / name) + " <==", at);
      if (several) {
        EXPECT_NE(heading, std::string::npos) << name << "\n" << r.out;
        if (heading != std::string::npos) at = heading;
      } else {
        EXPECT_EQ(r.out.find("==> "), std::string::npos) << r.out;
      }
    }
  }
}

}  // namespace
