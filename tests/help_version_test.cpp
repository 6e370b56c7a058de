// --help and --version of the six built programs, run as a user or a package
// tool runs them: the usage text or the version line alone on standard
// output, status 0, no banner, and nothing else done, wherever among the
// arguments the request stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/file_checks.h"
#include "tests/support/run_program.h"
#include "tests/support/wp_builder.h"

namespace {

using wptest::RunProgram;
using wptest::TempDir;

// Where a program shows its usage text of its own accord.
enum class UsageShown {
  kStdoutAfterBanner,   // started without arguments: banner, then usage
  kConsoleAfterBanner,  // the same, both on the console
  kStdoutForOptionH,    // -H with standard output not a terminal, no banner
};

struct Program {
  std::string name;
  UsageShown shown;
  std::string first_line;  // the usage's first line, so that no text at all never passes
};

const std::vector<Program> kPrograms = {
    {"quorvel", UsageShown::kStdoutForOptionH,
     "   USAGE: quorvel [FileSpec] .. [FileSpec] [/Option]..[/Option]\n"},
    {"garnelot", UsageShown::kConsoleAfterBanner,
     "   USAGE: >GARNELOT Infile [Infile] -oOfile [-gconfigfile] [options]\n"},
    {"tolpan", UsageShown::kStdoutAfterBanner,
     "Usage: TOLPAN Infile [Outfile] [-Option] .. [-Option]\n"},
    {"dremlock", UsageShown::kStdoutAfterBanner,
     "Usage: Dremlock Infile [Outfile] [-Option] .. [-Option]\n"},
    {"veltrak", UsageShown::kStdoutAfterBanner,
     "Usage: VELTRAK Infile Outfile [-Option] .. [-Option]\n"},
    {"kestrand", UsageShown::kStdoutAfterBanner, "Usage: Kestrand Infile [-E]\n"},
};

// Test names and failure lines show the program's name alone.
void PrintTo(const Program& p, std::ostream* out) {
  *out << p.name;
}

const Program& ProgramNamed(const std::string& name) {
  for (const Program& p : kPrograms) {
    if (p.name == name) return p;
  }
  ADD_FAILURE() << "no program " << name;
  return kPrograms.front();
}

// The usage text exactly as the program shows it when asked its own way,
// without the banner in front of it.
std::string OwnUsageText(const Program& p) {
  std::string shown;
  switch (p.shown) {
    case UsageShown::kStdoutAfterBanner:
      shown = RunProgram(p.name, {}).out;
      break;
    case UsageShown::kConsoleAfterBanner:
      shown = RunProgram(p.name, {}).console;
      break;
    case UsageShown::kStdoutForOptionH:
      return RunProgram(p.name, {"-H"}).out;
  }
  const std::string banner = wptest::ProgramBanner(p.name);
  EXPECT_EQ(shown.rfind(banner, 0), 0u) << p.name;
  return shown.substr(std::min(shown.size(), banner.size()));
}

// The usage texts, each fetched once.
const std::string& UsageOf(const std::string& name) {
  static std::map<std::string, std::string> texts;
  auto found = texts.find(name);
  if (found == texts.end()) found = texts.emplace(name, OwnUsageText(ProgramNamed(name))).first;
  return found->second;
}

std::string VersionOf(const std::string& name) {
  return name + " (wputils) " + WPUTILS_VERSION + "\n";
}

class InfoOptions : public testing::TestWithParam<Program> {};

TEST_P(InfoOptions, HelpPrintsTheUsageTextAloneOnStandardOutput) {
  const Program& p = GetParam();
  const std::string& usage = UsageOf(p.name);
  EXPECT_EQ(usage.rfind(p.first_line, 0), 0u) << usage;
  const auto r = RunProgram(p.name, {"--help"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, usage);
  EXPECT_EQ(r.console, "");
}

TEST_P(InfoOptions, VersionPrintsOneLineWithTheProjectVersion) {
  const Program& p = GetParam();
  const auto r = RunProgram(p.name, {"--version"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, VersionOf(p.name));
  EXPECT_EQ(r.console, "");
}

// A package tool that pipes the answer somewhere full must not be told
// that all went well.
TEST_P(InfoOptions, VersionIntoAFullDeviceFailsWithALine) {
  const Program& p = GetParam();
  wptest::RunOptions to_full;
  to_full.output_path = "/dev/full";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"--help"}}) {
    const auto r = RunProgram(p.name, args, to_full);
    EXPECT_NE(r.exit_status, 0) << args[0];
    EXPECT_NE(r.console.find("standard output"), std::string::npos) << args[0] << r.console;
  }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, InfoOptions, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& info) {
                           return info.param.name;
                         });

// What a run leaves in its folder: every name with its bytes.
std::map<std::string, wp::Bytes> Snapshot(const TempDir& dir) {
  std::map<std::string, wp::Bytes> files;
  for (const std::string& name : wptest::ListNames(dir.path())) {
    files[name] = wptest::ReadFile(dir / name);
  }
  return files;
}

// A 6.0 document that each program would work on: a deleted packet's data
// for tolpan to drop, text for quorvel to print, a header for kestrand.
wp::Bytes Document() {
  wptest::Wp6Builder b;
  b.Add(0, wptest::Pattern(40, 1, 3));
  b.Document(std::string_view("Some text to keep."));
  return b.Build();
}

enum class Outcome {
  kUsage,    // the usage text alone, status 0, the folder as it was
  kVersion,  // the version line alone, status 0, the folder as it was
  kWorked,   // the ordinary run: the folder changed (the fixture is worth something)
  kRefused,  // a command-line error, status 1, the folder as it was
};

struct AmongArguments {
  const char* label;
  std::string program;
  std::vector<std::string> args;  // names relative to the test's folder, which holds a.wpd
  Outcome outcome;
};

const AmongArguments kAmongArguments[] = {
    {"tolpan in place", "tolpan", {"a.wpd"}, Outcome::kWorked},
    {"tolpan help after the input", "tolpan", {"a.wpd", "--help"}, Outcome::kUsage},
    {"tolpan help after options", "tolpan", {"a.wpd", "-KT", "--help"}, Outcome::kUsage},
    {"tolpan version before the input", "tolpan", {"--version", "a.wpd"}, Outcome::kVersion},
    {"tolpan the first request wins", "tolpan", {"--help", "--version"}, Outcome::kUsage},
    {"tolpan the first request wins, other order",
     "tolpan",
     {"--version", "--help"},
     Outcome::kVersion},
    {"tolpan upper case is an option group", "tolpan", {"a.wpd", "--HELP"}, Outcome::kRefused},
    {"tolpan a longer word is an option group",
     "tolpan",
     {"a.wpd", "--help=all"},
     Outcome::kRefused},
    {"tolpan an abbreviation is an option group", "tolpan", {"a.wpd", "--vers"}, Outcome::kRefused},
    {"dremlock in place with help", "dremlock", {"a.wpd", "--help"}, Outcome::kUsage},
    {"veltrak to a new file", "veltrak", {"a.wpd", "b.wpd", "-FE"}, Outcome::kWorked},
    {"veltrak help after the options",
     "veltrak",
     {"a.wpd", "b.wpd", "-FE", "--help"},
     Outcome::kUsage},
    {"veltrak version as the output name",
     "veltrak",
     {"a.wpd", "--version", "-FE"},
     Outcome::kVersion},
    {"garnelot merge", "garnelot", {"a.wpd", "-oout.mrg"}, Outcome::kWorked},
    {"garnelot help among inputs", "garnelot", {"a.wpd", "--help", "-oout.mrg"}, Outcome::kUsage},
    {"garnelot version after the output",
     "garnelot",
     {"a.wpd", "-oout.mrg", "--version"},
     Outcome::kVersion},
    {"kestrand help after the specification", "kestrand", {"*.wpd", "--help"}, Outcome::kUsage},
    {"kestrand version after an option",
     "kestrand",
     {"*.wpd", "-E", "--version"},
     Outcome::kVersion},
    {"quorvel help after a document", "quorvel", {"a.wpd", "--help"}, Outcome::kUsage},
    {"quorvel version before a document", "quorvel", {"--version", "a.wpd"}, Outcome::kVersion},
};

TEST(InfoOptionsAmongArguments, AnswerAndDoNothingElse) {
  for (const AmongArguments& c : kAmongArguments) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    wptest::WriteFile(dir / "a.wpd", Document());
    const auto before = Snapshot(dir);
    wptest::RunOptions in_dir;
    in_dir.working_directory = dir.path();
    const auto r = RunProgram(c.program, c.args, in_dir);
    switch (c.outcome) {
      case Outcome::kUsage:
      case Outcome::kVersion:
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, c.outcome == Outcome::kUsage ? UsageOf(c.program) : VersionOf(c.program));
        EXPECT_EQ(r.console, "");
        EXPECT_EQ(Snapshot(dir), before);
        break;
      case Outcome::kWorked:
        EXPECT_NE(Snapshot(dir), before);
        break;
      case Outcome::kRefused:
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.console, "Command Line Error: " + c.args.back() + "\n");
        EXPECT_EQ(Snapshot(dir), before);
        break;
    }
  }
}

}  // namespace
