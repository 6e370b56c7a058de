// quorvel printing to a pipe, end to end: the built program is run as a
// user would run it, and its standard output and error are compared.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/render_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"

namespace {

using wptest::Bytes;
using wptest::RunOptions;
using wptest::RunProgram;
using wptest::RunResult;
using wptest::TempDir;
using wptest::ToBytes;
using wptest::WriteFile;

const std::string kUsageFirstLine =
    "   USAGE: >Brenvik [FileSpec] .. [FileSpec] [/Option]..[/Option]\n";

// A 6.0 document whose text is `text` (spaces soft, "\n" hard returns).
Bytes Doc6(const std::string& text, std::uint16_t password = 0) {
  wptest::Wp6Builder b;
  b.StandardExtension();
  if (password != 0) b.Password(password);
  b.Document(wptest::Wp6Text(text));
  return b.Build();
}

// A 6.0 document with the usual header extension and a summary that holds
// only an abstract.
Bytes Doc6WithSummary(const std::string& abstract, const std::string& text) {
  wptest::Wp6Builder b;
  b.StandardExtension();
  b.Add(0x12, wptest::SummaryRecord(1, "Abstract", wptest::SummaryText(abstract)));
  b.Document(wptest::Wp6Text(text));
  return b.Build();
}

// "word 1\nword 2\n...word n\n".
std::string NumberedLines(const std::string& word, int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += word + " " + std::to_string(i) + "\n";
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::size_t LongestLine(const std::string& text) {
  std::size_t longest = 0;
  for (const std::string& line : Lines(text)) longest = std::max(longest, line.size());
  return longest;
}

TEST(QuorvelPrint, UsageAndOptionErrors) {
  TempDir dir;
  WriteFile(dir / "a.wpd", Doc6("text\n"));
  const struct {
    std::vector<std::string> args;
    int status;
    bool usage;
    std::string console;
  } cases[] = {
      {{"/H"}, 0, true, ""},
      {{"-?"}, 0, true, ""},
      {{"a.wpd", "/h"}, 0, true, ""},
      {{"/Z", "/?"}, 1, false, "Error in param: /Z\n"},
      {{"/?", "/Z"}, 0, true, ""},
      {{"a.wpd", "/W"}, 1, false, "Error in param: /W\n"},
      {{"-W6x", "a.wpd"}, 1, false, "Error in param: -W6x\n"},
      {{"-"}, 1, false, "Error in param: -\n"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.working_directory = dir.path();
    const RunResult r = RunProgram("quorvel", c.args, options);
    EXPECT_EQ(r.exit_status, c.status) << c.args[0];
    EXPECT_EQ(r.console, c.console) << c.args[0];
    if (c.usage) {
      EXPECT_EQ(r.out.rfind(kUsageFirstLine, 0), 0u) << c.args[0];
      EXPECT_NE(r.out.find("      Find (ignore case):      F\n"), std::string::npos);
    } else {
      EXPECT_EQ(r.out, "") << c.args[0];
    }
  }
}

TEST(QuorvelPrint, PagesOfTwentyThreeRowsWithOneEmptyLineBetween) {
  TempDir dir;
  WriteFile(dir / "long.wpd", Doc6(NumberedLines("line", 50)));
  const RunResult r = RunProgram("quorvel", {dir / "long.wpd"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.console, "");
  // 23 rows a page; the document's end leaves an empty last row behind
  // line 50, which is dropped with the page's other trailing empty rows.
  const std::string expected = NumberedLines("line", 23) + "\n" +
                               NumberedLines("line", 46).substr(NumberedLines("line", 23).size()) +
                               "\n" + "line 47\nline 48\nline 49\nline 50\n";
  EXPECT_EQ(r.out, expected);
}

TEST(QuorvelPrint, SummaryPageComesFirst) {
  TempDir dir;
  WriteFile(dir / "six.wpd", Doc6WithSummary("Plums and pears", "Body text\n"));
  wptest::Wp5Builder five;
  five.Add(1, wptest::Wp5SummaryStrings(
                  {"03-03-92", "Name", "Subject", "Author", "Typist", "The abstract"}));
  five.Document("Five text\n");
  WriteFile(dir / "five.wp", five.Build());

  const RunResult r = RunProgram("quorvel", {dir / "six.wpd", dir / "five.wp"});
  EXPECT_EQ(r.exit_status, 0);
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 16u) << r.out;
  EXPECT_EQ(lines[0], "ABSTRACT        : Plums and pears");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Body text");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "Creation date :  03-03-92");
  EXPECT_EQ(lines[5], "Document Name :  Name");
  EXPECT_NE(r.out.find("\nThe abstract\n"), std::string::npos);
  EXPECT_NE(r.out.find("\n\nFive text\n"), std::string::npos);
}

TEST(QuorvelPrint, LineWidthFromConfigurationAndCommandLine) {
  // One paragraph of 60 words of five letters, soft spaces between.
  std::string paragraph;
  for (int i = 0; i < 60; ++i) paragraph += (i ? " " : "") + std::string("abcde");
  const struct {
    std::string config;  // QUORVEL.CFG in the working folder; empty: none
    std::vector<std::string> args;
    std::size_t longest;
  } cases[] = {
      {"", {}, 71},              // 75 by default: 12 words
      {"  /W40  \r\n", {}, 35},  // from the file
      {"/W40\n", {"/W60"}, 59},  // the command line wins
      {"", {"/W200"}, 77},       // brought into the 80 columns
      {"/RN\n", {}, 245},        // lines as stored, broken after 250 columns
      {"/RN\n/W40\n", {"/RY"}, 35},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "p.wpd", Doc6(paragraph + "\n"));
    if (!c.config.empty()) WriteFile(dir / "quorvel.cfg", c.config);
    RunOptions options;
    options.working_directory = dir.path();
    std::vector<std::string> args = c.args;
    args.push_back("p.wpd");
    const RunResult r = RunProgram("quorvel", args, options);
    EXPECT_EQ(r.exit_status, 0) << c.config << r.console;
    EXPECT_EQ(LongestLine(r.out), c.longest) << c.config << "\n" << r.out;
  }
}

TEST(QuorvelPrint, BadConfigurationLineStopsTheRun) {
  TempDir dir;
  WriteFile(dir / "p.wpd", Doc6("text\n"));
  WriteFile(dir / "QUORVEL.CFG", "/M\nRN\n");
  RunOptions options;
  options.working_directory = dir.path();
  const RunResult r = RunProgram("quorvel", {"p.wpd"}, options);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.console, "Error in param: RN\n");
  EXPECT_EQ(r.out, "");
}

TEST(QuorvelPrint, WildcardsFoldersAndBadSpecifications) {
  TempDir dir;
  wptest::MakeDirectory(dir / "docs");
  WriteFile(dir / "docs/b.wpd", Doc6("bravo\n"));
  WriteFile(dir / "docs/A.WPD", Doc6("alpha\n"));
  WriteFile(dir / "docs/c.txt", "charlie\r\n");
  RunOptions options;
  options.working_directory = dir.path();
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string console;
  } cases[] = {
      {{"docs/*.wpd"}, 0, "alpha\n\nbravo\n", ""},
      {{"docs"}, 0, "alpha\n\nbravo\n\ncharlie\n", "docs/c.txt is not a WP Document file\n"},
      {{"docs/"}, 0, "alpha\n\nbravo\n\ncharlie\n", "docs/c.txt is not a WP Document file\n"},
      {{"docs/?.WPD", "docs/b.wpd"}, 0, "alpha\n\nbravo\n\nbravo\n", ""},
      {{"missing.wpd", "docs/A.WPD"},
       1,
       "alpha\n",
       "Error in input file specification missing.wpd\n"},
      {{"docs/*.none"}, 0, "", ""},
  };
  for (const auto& c : cases) {
    const RunResult r = RunProgram("quorvel", c.args, options);
    EXPECT_EQ(r.exit_status, c.status) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.console, c.console) << c.args[0];
  }
}

TEST(QuorvelPrint, PasswordProtectedFileIsNamedAndTheOthersPrinted) {
  TempDir dir;
  WriteFile(dir / "a.wpd", Doc6("secret\n", 0x1234));
  WriteFile(dir / "b.wpd", Doc6("open\n"));
  const RunResult r = RunProgram("quorvel", {dir / "a.wpd", dir / "b.wpd"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, "open\n");
  EXPECT_EQ(r.console, dir / "a.wpd" + " is password protected\n");
}

TEST(QuorvelPrint, OtherFilesAreCopiedWithControlsAsGlyphs) {
  TempDir dir;
  WriteFile(dir / "notes.txt", "tab\there\r\nbell\x07 esc\x1b[1m caf\xc3\xa9 \x82t\x82");
  const RunResult r = RunProgram("quorvel", {dir / "notes.txt"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, "tab\there\nbell\u2022 esc\u2190[1m caf\u00e9 \u00e9t\u00e9\n");
  EXPECT_EQ(r.console, dir / "notes.txt" + " is not a WP Document file\n");
}

TEST(QuorvelPrint, DamagedDocumentsEndWithoutHarmToTheNext) {
  TempDir dir;
  wptest::Wp6Builder past_end;
  past_end.DocumentAreaOverride(1u << 30).Document(wptest::Wp6Text("unreachable\n"));
  wptest::Wp6Builder no_index;
  no_index.CountOverride(0xFFFF).Document(wptest::Wp6Text("unreachable\n"));
  const wptest::HeaderFields wp51{true, 16, 1, 10, 0, 1, 0, 0};
  const Bytes good = Doc6("after\n");
  const struct {
    std::string name;
    Bytes bytes;
    int status;
  } cases[] = {
      {"5.1 header only", wptest::MakeHeader(wp51), 0},
      {"6.0 text past the end", past_end.Build(), 0},
      {"6.0 header only", wptest::MakeHeader({}), 1},  // no index: given up without a message
      {"index count beyond the file", no_index.Build(), 1},  // given up without a message
      {"cut inside the index", Bytes(good.begin(), good.begin() + 20), 1},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "bad.wpd", c.bytes);
    WriteFile(dir / "good.wpd", good);
    const RunResult named = RunProgram("quorvel", {dir / "bad.wpd", dir / "good.wpd"});
    EXPECT_EQ(named.exit_status, c.status) << c.name;
    EXPECT_EQ(named.out, "after\n") << c.name;
    EXPECT_EQ(named.console, "") << c.name;
    RunOptions piped;
    const Bytes stream = wptest::Concat({c.bytes, good});
    piped.input.assign(stream.begin(), stream.end());
    const RunResult r = RunProgram("quorvel", {}, piped);
    EXPECT_EQ(r.exit_status, c.status) << c.name << " piped";
    EXPECT_EQ(r.out, "after\n") << c.name << " piped";
  }
}

// Text of about `bytes` bytes made of distinct numbered words.
std::string Words(const std::string& stem, std::size_t bytes) {
  std::string text;
  for (int i = 1; text.size() < bytes; ++i)
    text += stem + std::to_string(i) + (i % 10 ? " " : "\n");
  return text + "\n";
}

TEST(QuorvelPrint, PipedDocumentsPrintedInStreamOrder) {
  // Bytes before the first document; a short document; one longer than the
  // reading window, so that the next signature is met in a refill; a
  // password-protected one; and a last one.
  const Bytes stream = wptest::Concat({ToBytes("leading junk\n"), Doc6(Words("alpha", 300)),
                                       Doc6(Words("bravo", 45000)), Doc6("hidden\n", 0x4321),
                                       Doc6(Words("charlie", 15000))});
  RunOptions options;
  options.input.assign(stream.begin(), stream.end());
  const RunResult r = RunProgram("quorvel", {}, options);
  EXPECT_EQ(r.exit_status, 1);  // the protected one was not printed
  EXPECT_EQ(r.console, "Password protected file in piped input\n");
  const std::size_t a = r.out.find("alpha1 ");
  const std::size_t b = r.out.find("bravo1 ");
  const std::size_t c = r.out.find("charlie1 ");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // Each document whole, and nothing of one inside another.
  for (const char* last : {"alpha30", "bravo4000", "charlie1000"}) {
    EXPECT_NE(r.out.find(last), std::string::npos) << last;
  }
  EXPECT_EQ(r.out.find("hidden"), std::string::npos);
  EXPECT_EQ(r.out.find("WPC"), std::string::npos);
}

TEST(QuorvelPrint, PipedInputWithoutDocumentsAndNamedFilesWinning) {
  TempDir dir;
  WriteFile(dir / "named.wpd", Doc6("named\n"));
  const struct {
    std::string input;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string console;
  } cases[] = {
      {"just text\n", {}, 1, "", "No readable WP files piped\n"},
      {"", {}, 1, "", "No readable WP files piped\n"},
      {"", {"/RN"}, 1, "", "No readable WP files piped\n"},
      {[] {
         const Bytes b = Doc6("piped\n");
         return std::string(b.begin(), b.end());
       }(),
       {dir / "named.wpd"},
       0,
       "named\n",
       ""},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.input = c.input;
    const RunResult r = RunProgram("quorvel", c.args, options);
    EXPECT_EQ(r.exit_status, c.status) << c.input;
    EXPECT_EQ(r.out, c.out) << c.input;
    EXPECT_EQ(r.console, c.console) << c.input;
  }
}

// ---- on a terminal, through tmux ----

bool HasProgram(const std::string& name) {
  return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// A tmux server of the test's own, with one window running `script`.
class TmuxSession {
 public:
  TmuxSession(const std::string& socket, const std::string& script) : socket_(socket) {
    Tmux("new-session -d -s t -x 100 -y 40 " + Quoted("sh " + Quoted(script)));
  }
  ~TmuxSession() { Tmux("kill-server"); }

  std::string Screen() const {
    const std::string file = socket_ + ".screen";
    Tmux("capture-pane -p -t t > " + Quoted(file));
    return wptest::ReadText(file);
  }
  void Keys(const std::string& keys) const { Tmux("send-keys -t t " + keys); }

 private:
  int Tmux(const std::string& command) const {
    return std::system(("tmux -S " + Quoted(socket_) + " " + command + " 2>/dev/null").c_str());
  }
  std::string socket_;
};

// Polls until `ready` holds or the deadline passes.
template <class Ready>
bool Eventually(Ready ready, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ready();
}

// The LESSOPEN line of the README, as a user would copy it.
std::string ReadmeLessopenLine() {
  const auto readme = std::filesystem::path(__FILE__).parent_path().parent_path() / "README.md";
  for (const std::string& line : Lines(wptest::ReadText(readme.string()))) {
    const std::size_t at = line.find("export LESSOPEN=");
    if (at != std::string::npos) return line.substr(at);
  }
  return {};
}

TEST(QuorvelTerminal, UsageWhenNothingIsNamedAndInputIsATerminal) {
  if (!HasProgram("tmux")) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  WriteFile(dir / "run.sh", Quoted(wptest::ProgramPath("quorvel")) + " > " + Quoted(dir / "out") +
                                " 2>&1; echo $? > " + Quoted(dir / "status.tmp") + "; mv " +
                                Quoted(dir / "status.tmp") + " " + Quoted(dir / "status") + "\n");
  TmuxSession session(dir / "tmux.sock", dir / "run.sh");
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(dir / "status"); }));
  EXPECT_EQ(wptest::ReadText(dir / "status"), "0\n");
  EXPECT_EQ(wptest::ReadText(dir / "out").rfind(kUsageFirstLine, 0), 0u);
}

TEST(QuorvelTerminal, LessShowsTheRenderedDocumentThroughLessopen) {
  if (!HasProgram("tmux") || !HasProgram("less")) GTEST_SKIP() << "tmux or less is not installed";
  const std::string lessopen = ReadmeLessopenLine();
  ASSERT_FALSE(lessopen.empty()) << "README.md has no LESSOPEN line";
  TempDir dir;
  WriteFile(
      dir / "report.wpd",
      Doc6WithSummary("Orchard figures", "QUARTERLY REPORT\n\nThe orchard gave more apples.\n"));
  WriteFile(dir / "plain.txt", "An ordinary text file\n");
  const std::string bin = std::filesystem::path(wptest::ProgramPath("quorvel")).parent_path();
  for (const auto& shown_file :
       {std::pair<std::string, std::string>{"report.wpd", "The orchard gave more apples."},
        {"plain.txt", "An ordinary text file"}}) {
    const std::string& file = shown_file.first;
    const std::string& expected = shown_file.second;
    WriteFile(dir / "run.sh", "cd " + Quoted(dir.path()) + "\nPATH=" + Quoted(bin) +
                                  ":$PATH\nexport LESS=\n" + lessopen + "\nexec less " + file +
                                  "\n");
    TmuxSession session(dir / ("tmux-" + file), dir / "run.sh");
    std::string screen;
    const bool shown = Eventually([&] {
      screen = session.Screen();
      return screen.find(expected) != std::string::npos;
    });
    EXPECT_TRUE(shown) << file << " on the screen:\n" << screen;
    if (file == "report.wpd") {
      EXPECT_NE(screen.find("ABSTRACT        : Orchard figures"), std::string::npos) << screen;
      EXPECT_NE(screen.find("QUARTERLY REPORT"), std::string::npos) << screen;
      EXPECT_EQ(screen.find("WPC"), std::string::npos) << screen;
    }
    session.Keys("q");
  }
}

}  // namespace
