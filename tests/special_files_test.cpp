// Named pipes, terminals and other files that are not regular ones, met
// among the documents of a run: through a wildcard, by name or in a list.
// A pipe that a writer holds open, or a terminal, would keep a program
// waiting in read() for good; every program leaves such a file with its
// line and goes on with the next. The test holds the writer end of the pipe
// (and the terminal's other side) open, and kills a program still running
// at the deadline.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"

namespace {

using wptest::TempDir;

// Owns a descriptor the test keeps open for the length of a case.
class HeldOpen {
 public:
  explicit HeldOpen(int fd) : fd_(fd) {}
  ~HeldOpen() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// A named pipe at `path` with a writer that holds it open: opened for
// reading and writing, the test is its writer (and a reader, so that the
// open does not wait).
int HoldPipe(const std::string& path) {
  if (::mkfifo(path.c_str(), 0666) != 0) return -1;
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

// A link at `path` to the far side of a new pseudo-terminal whose near side
// the test holds: reading the terminal waits for typed bytes.
int HoldTerminal(const std::string& path) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return -1;
  const char* far_side = ::ptsname(master);
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || far_side == nullptr ||
      ::symlink(far_side, path.c_str()) != 0) {
    ::close(master);
    return -1;
  }
  return master;
}

wp::Bytes Letter() {
  wptest::Wp6Builder b;
  b.Add(0x12, wptest::SummaryRecord(5, "Author", wptest::SummaryText("Bea")));
  b.Document("SecondLetter");
  return b.Build();
}

// A macro: a 6.0 file with a run packet.
wp::Bytes Macro() {
  wptest::Wp6Builder b;
  b.Add(0x0A, wp::Bytes(20, 1));
  b.Document("Application (WP;WPWP;Default)");
  return b.Build();
}

enum class Way { kWildcard, kByName, kInList, kTerminalByName };

std::ostream& operator<<(std::ostream& out, Way way) {
  switch (way) {
    case Way::kWildcard:
      return out << "wildcard";
    case Way::kByName:
      return out << "by name";
    case Way::kInList:
      return out << "in a list";
    case Way::kTerminalByName:
      return out << "terminal by name";
  }
  return out;
}

struct Case {
  std::string program;
  Way way;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.program << ", " << c.way;
}

// The line each program gives the file that is not a regular one.
std::string LineFor(const std::string& program, const std::string& name) {
  if (program == "kestrand") return "Cannot open " + name + ": not a regular file";
  if (program == "tolpan" || program == "dremlock" || program == "veltrak") {
    return "Cannot fine or process " + name;
  }
  return name + " is not a regular file";
}

// What shows that the regular document after the special file was handled.
std::string HandledMark(const std::string& program, const std::string& document) {
  if (program == "kestrand") return document + "\n Prefix";
  if (program == "garnelot") return "Bea";
  if (program == "quorvel") return "SecondLetter";
  return "Backup for " + document + " saved as ";
}

std::vector<std::string> ArgumentsOf(const std::string& program, Way way, const std::string& spec,
                                     const std::string& list) {
  std::vector<std::string> args;
  if (way == Way::kInList) {
    args.push_back("--files0-from=" + list);
  } else {
    args.push_back(spec);
  }
  if (program == "garnelot") {
    args.push_back("-o-");
    args.push_back("--format=jsonl");
  }
  if (program == "veltrak") {
    args.push_back(spec + ".out");
    args.push_back("-FE");
  }
  return args;
}

class SpecialFiles : public testing::TestWithParam<Case> {};

TEST_P(SpecialFiles, AreLeftWithTheirLineAndTheRunGoesOn) {
  const Case& c = GetParam();
  TempDir dir;
  // The special file comes first in every order: the document after it
  // shows that the run went on.
  const std::string special = dir / "a-special.wpd";
  const std::string document = dir / "b.wpd";
  wptest::WriteFile(document, c.program == "dremlock" ? Macro() : Letter());
  const HeldOpen held(c.way == Way::kTerminalByName ? HoldTerminal(special) : HoldPipe(special));
  ASSERT_TRUE(held.ok()) << "cannot make the special file";
  wptest::WriteFile(dir / "list", special + '\0' + document + '\0');

  const bool one_name = c.way == Way::kByName || c.way == Way::kTerminalByName;
  wptest::RunOptions options;
  options.timeout_seconds = 10;  // a program still reading is killed then
  const auto r = wptest::RunProgram(
      c.program, ArgumentsOf(c.program, c.way, one_name ? special : dir / "*.wpd", dir / "list"),
      options);
  EXPECT_EQ(r.exit_status, 1) << r.out << r.console;
  const std::string said = r.out + r.console;
  EXPECT_NE(said.find(LineFor(c.program, special)), std::string::npos) << said;
  if (!one_name) {
    EXPECT_NE(said.find(HandledMark(c.program, document)), std::string::npos) << said;
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const std::string program : {"kestrand", "garnelot", "quorvel"}) {
    for (Way way : {Way::kWildcard, Way::kByName, Way::kInList, Way::kTerminalByName}) {
      cases.push_back({program, way});
    }
  }
  // veltrak takes one file.
  for (Way way : {Way::kByName, Way::kTerminalByName}) cases.push_back({"veltrak", way});
  // The rewriting tools take no lists.
  for (const std::string program : {"tolpan", "dremlock"}) {
    for (Way way : {Way::kWildcard, Way::kByName, Way::kTerminalByName}) {
      cases.push_back({program, way});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, SpecialFiles, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.program + "_";
                           switch (info.param.way) {
                             case Way::kWildcard:
                               return name + "Wildcard";
                             case Way::kByName:
                               return name + "ByName";
                             case Way::kInList:
                               return name + "InList";
                             case Way::kTerminalByName:
                               return name + "TerminalByName";
                           }
                           return name;
                         });

}  // namespace
