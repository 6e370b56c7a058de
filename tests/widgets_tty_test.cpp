// The viewer's screen widgets on a real terminal (tmux at 80 x 25): key
// translation, pages, colours and mono, resizing, the terminal given back
// on every way out, the plain browser and the pick list.
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"
#include "tests/support/viewer_documents.h"

namespace {

using wptest::ShellQuoted;
using wptest::TempDir;
using wptest::TerminalSession;

std::size_t CodePoints(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The widget driver with `args`, its record kept in `dir`.
std::string DriverCommand(const TempDir& dir, const std::string& args,
                          const std::string& environment = "") {
  return "cd " + ShellQuoted(dir.path()) + "; " +
         wptest::RecordedCommand(
             dir.path(),
             environment + " " + ShellQuoted(wptest::ProgramPath("widget_driver")) + " " + args);
}

class WidgetTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wptest::HasTmux()) GTEST_SKIP() << "tmux is not installed";
  }

  void Start(const std::string& args, const std::string& environment = "", int columns = 80,
             int rows = 25) {
    session_ =
        std::make_unique<TerminalSession>(columns, rows, DriverCommand(dir_, args, environment));
  }

  // Waits for the driver to end: its exit status and its result line.
  struct Ending {
    int status = -1;
    std::string result;
  };
  Ending Finish() {
    const wptest::CommandEnding ending = wptest::WaitForCommandEnd(dir_.path());
    if (!ending.ended) ADD_FAILURE() << "the driver did not end:\n" << session_->Screen();
    modes_ = ending.modes;
    return {ending.status, ending.err};
  }

  // The terminal's modes after the driver: canonical input, echo and flow
  // control as a shell expects them.
  void ExpectTerminalRestored() { EXPECT_EQ(wptest::TerminalModeProblems(modes_), "") << modes_; }

  std::string Wait(const std::string& text) {
    std::string screen;
    EXPECT_TRUE(session_->WaitForText(text, screen)) << "waiting for \"" << text << "\":\n"
                                                     << screen;
    return screen;
  }

  std::string Row(int row) const {
    const std::vector<std::string> rows = session_->Rows();
    return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : std::string();
  }

  TempDir dir_;
  std::unique_ptr<TerminalSession> session_;
  std::string modes_;  // stty -a after the driver ended
};

// ---- the terminal kit itself ----

// Sessions started one after another each get a terminal of their own, also
// while the server of the one before is still going away.
TEST_F(WidgetTerminal, SessionsInARowEachStart) {
  for (int run = 1; run <= 12; ++run) {
    SCOPED_TRACE(run);
    TerminalSession session(40, 10, "echo session " + std::to_string(run) + " up; exec sleep 100");
    std::string screen;
    EXPECT_TRUE(session.WaitForText("session " + std::to_string(run) + " up", screen)) << screen;
  }
}

// A tmux command that fails fails the test, with tmux's own words.
TEST_F(WidgetTerminal, TmuxErrorsAreReported) {
  TerminalSession session(40, 10, "exec sleep 100");
  EXPECT_NONFATAL_FAILURE(session.Resize(0, 10), "width too small");
}

TEST_F(WidgetTerminal, PageTitleAndStatusAreDrawnWithGlyphsAndColours) {
  Start("keys");
  const std::string screen = Wait("ready 25x80");
  EXPECT_EQ(Row(1).substr(0, 16), "File: sample.wpd");
  // The label ends at the right edge.
  EXPECT_EQ(Row(1).substr(76), "Pg 1");
  // Byte 0x10 of a page is its code page 437 glyph.
  EXPECT_EQ(Row(2).rfind("row 01 \u25BA end", 0), 0u) << Row(2);
  EXPECT_EQ(Row(24).rfind("row 23", 0), 0u) << Row(24);
  // The status text is centred.
  EXPECT_EQ(Row(25).find("ready"), (80 - 11) / 2) << Row(25);
  // Title and status red on green, the page yellow on blue.
  const std::string coloured = session_->ScreenWithAttributes();
  EXPECT_NE(coloured.find("\x1b[31m\x1b[42mFile: sample.wpd"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1b[44mrow 01"), std::string::npos) << coloured;
  session_->Keys("q");
  const Ending ending = Finish();
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(ending.result, "result: char q;\n");
  ExpectTerminalRestored();
}

TEST_F(WidgetTerminal, NoColorGivesMonoAttributes) {
  Start("keys", "NO_COLOR=1");
  Wait("ready 25x80");
  const std::string shown = session_->ScreenWithAttributes();
  // Black on light grey is reverse video; no colour anywhere.
  EXPECT_NE(shown.find("\x1b[7mFile: sample.wpd"), std::string::npos) << shown;
  for (int colour = 0; colour < 8; ++colour) {
    for (const char* kind : {"\x1b[3", "\x1b[4"}) {
      const std::string code = kind + std::to_string(colour) + "m";
      EXPECT_EQ(shown.find(code), std::string::npos) << code << "\n" << shown;
    }
  }
  session_->Keys("q");
}

TEST_F(WidgetTerminal, SettingsOfTheRun) {
  struct Case {
    const char* name;
    const char* environment;
    const char* args;
    int columns, rows;
    int row;             // a screen row
    std::string begins;  // and how it begins
  };
  const Case cases[] = {
      // Keys come from the terminal even when standard input is not one.
      {"piped input", "", "keys < /dev/null", 80, 25, 25, std::string(34, ' ') + "ready 25x80"},
      // BRENVIK fixes 25 rows on a taller terminal.
      {"BRENVIK", "BRENVIK=1", "keys", 100, 40, 25, std::string(44, ' ') + "ready 25x100"},
      // A locale without UTF-8 gets ASCII only, never a raw byte.
      {"no UTF-8", "LC_ALL=C", "keys", 80, 25, 2, "row 01 ? end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "status");
    session_.reset();
    Start(c.args, c.environment, c.columns, c.rows);
    Wait("ready");
    const std::string row = Row(c.row);
    EXPECT_EQ(row.rfind(c.begins, 0), 0u) << row;
    session_->Keys("q");
    EXPECT_EQ(Finish().status, 0);
  }
}

TEST_F(WidgetTerminal, KeysAreTranslated) {
  struct Case {
    const char* keys;  // tmux key names
    const char* name;  // the driver's name of the translated key
  };
  const Case cases[] = {
      {"PageDown", "page-down"},
      {"PageUp", "page-up"},
      {"Home", "home"},
      {"End", "end"},
      {"C-Left", "ctrl-left"},
      {"C-Right", "ctrl-right"},
      {"F5", "f5"},
      {"F7", "f7"},
      {"Left", "left"},
      {"Right", "right"},
      {"Enter", "enter"},
      {"Space", "char  "},
      {"Escape", "escape"},
      {"Escape f", "alt-f"},
      {"Escape F", "alt-f"},
      {"M-f", "alt-f"},
      {"C-s", "ctrl S"},
      {"BSpace", "backspace"},
      {"DC", "delete"},
      {"IC", "insert"},
      {"F2", "function 2"},
      {"B", "char B"},
  };
  Start("keys");
  Wait("ready 25x80");
  for (const Case& c : cases) {
    session_->Keys("C-x");  // a key of its own between two cases
    Wait("ctrl X 25x80");
    session_->Keys(c.keys);
    Wait(std::string(c.name) + " 25x80");
  }
  session_->Keys("q");
  EXPECT_EQ(Finish().status, 0);
}

TEST_F(WidgetTerminal, ResizeRedrawsAndTooSmallAsksForMore) {
  Start("keys");
  Wait("ready 25x80");
  session_->Resize(100, 40);
  std::string screen = Wait("resize 40x100");
  EXPECT_EQ(Row(1).substr(0, 16), "File: sample.wpd");
  EXPECT_EQ(Row(40).find("resize 40x100"), (100 - 13) / 2) << Row(40);
  // The page keeps its 80 columns; the window right of it is blank.
  EXPECT_EQ(CodePoints(Row(2)), 80u) << Row(2);
  session_->Resize(30, 8);
  Wait("Please enlarge the terminal");
  Wait("40 x 10");
  // Keys other than the quit keys wait for a usable size.
  session_->Keys("PageDown");
  session_->Resize(80, 25);
  screen = Wait("resize 25x80");
  EXPECT_EQ(screen.find("page-down"), std::string::npos) << screen;
  EXPECT_EQ(Row(2).rfind("row 01", 0), 0u);
  session_->Keys("q");
  EXPECT_EQ(Finish().result, "result: resize;resize;char q;\n");
}

TEST_F(WidgetTerminal, TerminalIsGivenBackOnEveryWayOut) {
  struct Case {
    const char* name;
    const char* args;
    int signal;  // sent to the driver once it is up; 0: none
    const char* keys;
    int status;
  };
  const Case cases[] = {
      {"quit key", "keys", 0, "q", 0},
      {"interrupt", "keys", 0, "C-c", 128 + SIGINT},
      {"termination", "keys", SIGTERM, "", 128 + SIGTERM},
      {"hang-up", "keys", SIGHUP, "", 128 + SIGHUP},
      {"exit without unwinding", "exit", 0, "", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "status");
    std::filesystem::remove(dir_ / "pid");
    session_.reset();
    Start(c.args, "WIDGET_DRIVER_PID_FILE=pid");
    ASSERT_TRUE(wptest::Eventually([&] { return std::filesystem::exists(dir_ / "pid"); }));
    if (std::string(c.args) == "keys") Wait("ready 25x80");
    if (c.signal != 0) ::kill(std::stoi(wptest::ReadText(dir_ / "pid")), c.signal);
    if (c.keys[0] != '\0') session_->Keys(c.keys);
    EXPECT_EQ(Finish().status, c.status);
    ExpectTerminalRestored();
    // The program's screen is gone: the shell's screen is back.
    const std::string screen = session_->Screen();
    EXPECT_EQ(screen.find("row 01"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("leaving through exit"), std::string::npos) << screen;
  }
}

// ---- the plain browser ----

TEST_F(WidgetTerminal, BrowserScrollsBothWays) {
  std::string text = wptest::NumberedTextLines(100);
  text.insert(text.find("line 002"), std::string(120, 'w') + "END\n");
  wptest::WriteFile(dir_ / "notes.txt", text);
  Start("browse notes.txt");
  std::string screen = Wait("Line 1  Col 1");
  EXPECT_NE(Row(1).find("notes.txt"), std::string::npos) << Row(1);
  // Frame on rows 2 and 25, text from row 3, column 2.
  EXPECT_EQ(Row(3).rfind("\u2551line 001 of the plain text", 0), 0u) << Row(3);
  struct Step {
    const char* keys;
    const char* status;  // position shown afterwards
    int row;             // a screen row and what it begins with
    const char* begins;
  };
  const Step steps[] = {
      {"Down", "Line 2  Col 1", 3, "\u2551wwww"},
      {"PageDown", "Line 24  Col 1", 3, "\u2551line 023"},
      {"PageUp", "Line 2  Col 1", 3, "\u2551wwww"},
      {"End", "Line 80  Col 1", 24, "\u2551line 100"},
      {"Down", "Line 80  Col 1", 24, "\u2551line 100"},
      {"Home", "Line 1  Col 1", 3, "\u2551line 001"},
      {"Right", "Line 1  Col 2", 3, "\u2551ine 001"},
      {"C-Right", "Line 1  Col 12", 4, "\u2551wwww"},
      {"C-Left", "Line 1  Col 2", 3, "\u2551ine 001"},
      {"Left", "Line 1  Col 1", 3, "\u2551line 001"},
      {"C-x", "Line 2  Col 1", 3, "\u2551wwww"},
      {"k", "Line 1  Col 1", 3, "\u2551line 001"},
      // The viewer's keys, as in less.
      {"d", "Line 12  Col 1", 3, "\u2551line 011"},
      {"f", "Line 34  Col 1", 3, "\u2551line 033"},
      {"b", "Line 12  Col 1", 3, "\u2551line 011"},
      {"g", "Line 1  Col 1", 3, "\u2551line 001"},
  };
  for (const Step& step : steps) {
    session_->Keys(step.keys);
    screen = Wait(step.status);
    EXPECT_EQ(Row(step.row).rfind(step.begins, 0), 0u) << step.keys << ":\n" << screen;
  }
  session_->Keys("N");
  EXPECT_EQ(Finish().result, "result: left\n");
  ExpectTerminalRestored();
}

TEST_F(WidgetTerminal, BrowserSearchesThroughItsPrompt) {
  wptest::WriteFile(dir_ / "notes.txt", wptest::NumberedTextLines(100));
  Start("browse notes.txt");
  Wait("Line 1  Col 1");
  session_->Keys("s");
  std::string screen = Wait("Search for: ");
  // The prompt stands on the last row inside the frame.
  EXPECT_EQ(Row(24).rfind("\u2551Search for: ", 0), 0u) << screen;
  session_->Type("PLAIN");
  session_->Keys("Enter");
  screen = Wait("Line 1  Col 1");
  // F searches again from behind the match, the text offered again.
  session_->Keys("F");
  Wait("Search for: PLAIN");
  session_->Keys("Enter");
  Wait("Line 2  Col 1");
  // A new text is looked for from the top line on.
  session_->Keys("S");
  Wait("Search for: PLAIN");
  session_->Keys("C-y");
  session_->Type("line 050");
  session_->Keys("Enter");
  screen = Wait("Line 50  Col 1");
  EXPECT_EQ(Row(3).rfind("\u2551line 050", 0), 0u) << screen;
  session_->Keys("s");
  Wait("Search for: line 050");
  session_->Keys("C-y");
  session_->Type("no such words");
  session_->Keys("Enter");
  screen = Wait("Search string not found");
  EXPECT_NE(Row(1).find("Line 50"), std::string::npos) << screen;
  // Esc at the prompt leaves the position alone.
  session_->Keys("s");
  Wait("Search for: ");
  session_->Keys("Escape");
  Wait("Line 50  Col 1");
  session_->Keys("F5");
  EXPECT_EQ(Finish().result, "result: left\n");
}

TEST_F(WidgetTerminal, BrowserLeavesOrQuitsByKey) {
  struct Case {
    const char* keys;
    const char* result;
  };
  const Case cases[] = {
      {"N", "left"}, {"P", "left"},      {"F5", "left"}, {"q", "left"},
      {"Q", "quit"}, {"Escape", "quit"}, {"F7", "quit"},
  };
  wptest::WriteFile(dir_ / "short.txt", "tiny\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::filesystem::remove(dir_ / "status");
    session_.reset();
    Start("browse short.txt");
    Wait("Line 1  Col 1");
    session_->Keys(c.keys);
    EXPECT_EQ(Finish().result, std::string("result: ") + c.result + "\n");
  }
}

TEST_F(WidgetTerminal, BrowserShowsBinaryBytesAsGlyphs) {
  std::string bytes = "start";
  for (int b = 0; b < 256; ++b) {
    if (b != '\n') bytes.push_back(static_cast<char>(b));
  }
  bytes += "\x1b[2J\x1b[31mnot an escape\nsecond line\n";
  wptest::WriteFile(dir_ / "binary.bin", bytes);
  Start("browse binary.bin");
  const std::string screen = Wait("Line 1  Col 1");
  // No byte reached the terminal as a control: the frame and the second
  // line stand where they belong, the escape shows as its glyph.
  EXPECT_EQ(Row(3).rfind("\u2551start \u263A\u263B", 0), 0u) << screen;
  EXPECT_EQ(Row(4).rfind("\u2551second line", 0), 0u) << screen;
  EXPECT_EQ(Row(25).rfind("\u255A", 0), 0u) << screen;
  session_->Keys("C-Right");
  session_->Keys("Q");
  EXPECT_EQ(Finish().result, "result: quit\n");
}

TEST_F(WidgetTerminal, BrowserOfAnEmptyFileAndOfAMissingOne) {
  wptest::WriteFile(dir_ / "empty.txt", std::string());
  Start("browse empty.txt");
  Wait("File is empty");
  session_->Keys("Q");
  EXPECT_EQ(Finish().result, "result: quit\n");

  std::filesystem::remove(dir_ / "status");
  session_.reset();
  Start("browse gone.txt");
  EXPECT_EQ(Finish().result, "result: failed\n");
  ExpectTerminalRestored();
}

// ---- the pick list ----

class PickListTerminal : public WidgetTerminal {
 protected:
  void SetUp() override {
    WidgetTerminal::SetUp();
    wptest::MakeDirectory(dir_ / "docs");
    wptest::MakeDirectory(dir_ / "docs/sub");
    wptest::MakeDirectory(dir_ / "docs/empty");
    for (const char* name : {"docs/alpha.wpd", "docs/beta.wpd", "docs/notes.txt",
                             "docs/sub/gamma.wpd", "docs/.hidden.wpd"}) {
      wptest::WriteFile(dir_ / name, std::string("x"));
    }
  }
};

TEST_F(PickListTerminal, ListsMatchingFilesAndFoldersAndPicks) {
  Start("pick 'docs/*.wpd'");
  std::string screen = Wait("alpha.wpd");
  // The list's window: from row 5, column 25; folders first, then files.
  EXPECT_NE(Row(5).find("docs/"), std::string::npos) << screen;
  EXPECT_NE(Row(6).find("\u2502../"), std::string::npos) << screen;
  EXPECT_NE(Row(7).find("\u2502empty/"), std::string::npos) << screen;
  EXPECT_NE(Row(8).find("\u2502sub/"), std::string::npos) << screen;
  EXPECT_NE(Row(9).find("\u2502alpha.wpd"), std::string::npos) << screen;
  EXPECT_NE(Row(10).find("\u2502beta.wpd"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("notes.txt"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("hidden"), std::string::npos) << screen;
  EXPECT_NE(Row(20).find("*.wpd"), std::string::npos) << screen;
  session_->Keys("Down Enter");
  EXPECT_EQ(Finish().result, "result: picked " + std::filesystem::canonical(dir_.path()).string() +
                                 "/docs/beta.wpd\n");
  ExpectTerminalRestored();
}

TEST_F(PickListTerminal, MovesIntoFoldersAndBack) {
  Start("pick 'docs/*.wpd'");
  Wait("alpha.wpd");
  // A letter jumps to the next entry beginning with it.
  session_->Keys("s Enter");
  std::string screen = Wait("gamma.wpd");
  EXPECT_EQ(screen.find("alpha.wpd"), std::string::npos) << screen;
  // Backspace goes up again, with the folder just left selected.
  session_->Keys("BSpace");
  Wait("alpha.wpd");
  session_->Keys("Enter");
  Wait("gamma.wpd");
  session_->Keys("Enter");
  EXPECT_EQ(Finish().result, "result: picked " + std::filesystem::canonical(dir_.path()).string() +
                                 "/docs/sub/gamma.wpd\n");
}

TEST_F(PickListTerminal, EscapeAndFolderFailures) {
  struct Case {
    const char* spec;
    const char* message;  // shown before the list fails; empty: Esc is pressed
    const char* result;
  };
  const Case cases[] = {
      {"docs/*.wpd", "", "escaped"},
      {"docs/empty/*.*", "No matching files", "failed"},
      {"docs/*.none", "", "escaped"},  // folders alone still make a list
      {"docs/missing/*.wpd", "Cannot read folder", "failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    std::filesystem::remove(dir_ / "status");
    session_.reset();
    Start(std::string("pick ") + ShellQuoted(c.spec));
    if (c.message[0] != '\0') {
      Wait(c.message);
    } else {
      Wait("../");
      session_->Keys("Escape");
    }
    EXPECT_EQ(Finish().result, std::string("result: ") + c.result + "\n");
  }
}

// The chosen entry stands out from the rows around it, in colour and in
// mono.
TEST_F(PickListTerminal, ChosenEntryStandsOutInColourAndMono) {
  for (const char* environment : {"", "NO_COLOR=1"}) {
    SCOPED_TRACE(environment);
    std::filesystem::remove(dir_ / "status");
    session_.reset();
    Start("pick 'docs/*.wpd'", environment);
    Wait("beta.wpd");
    // Rows 9 and 10: alpha.wpd (chosen) and beta.wpd; row 8: sub/.
    const int column = 25;  // inside the frame
    const std::vector<std::string> chosen = session_->RowStyles(9);
    ASSERT_GT(chosen.size(), static_cast<std::size_t>(column));
    EXPECT_NE(chosen[column], session_->RowStyles(8).at(column));
    EXPECT_NE(chosen[column], session_->RowStyles(10).at(column));
    session_->Keys("Escape");
    EXPECT_EQ(Finish().result, "result: escaped\n");
  }
}

// A folder of 100,000 matching files is listed and scrolls to its end.
TEST_F(PickListTerminal, HundredThousandFiles) {
  wptest::MakeDirectory(dir_ / "many");
  for (int i = 0; i < 100000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "many/f%06d.wpd", i);
    const int fd = ::open((dir_ / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  Start("pick 'many/*.wpd'");
  // Reading the folder may take a while on a busy machine.
  std::string screen;
  EXPECT_TRUE(session_->WaitForText("f000000.wpd", screen, std::chrono::seconds(90))) << screen;
  session_->Keys("End");
  Wait("f099999.wpd");
  session_->Keys("PageUp Enter");
  EXPECT_EQ(Finish().result, "result: picked " + std::filesystem::canonical(dir_.path()).string() +
                                 "/many/f099985.wpd\n");
}

// ---- the screen dump ----

// A dump that cannot be made says so and the screen stays: onto a named
// pipe nobody reads (the open must not wait for a reader) and onto a full
// device; a dump after them still works.
TEST_F(WidgetTerminal, FailedDumpsAreMessagesAndTheScreenStays) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  Start("dump");
  Wait("ready");
  const struct {
    const char* name;
    const char* keys_after_name;  // the answer to "Append to file?"
    const char* shown;
  } cases[] = {
      {"pipe", "y", "Error opening file "},
      {"pipe", "n", "Error opening file "},
      {"/dev/full", "y", "Error writing file /dev/full: No space left on device"},
      {"/dev/full", "n", "Error writing file /dev/full: No space left on device"},
      {"screen.txt", "", "dumped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session_->Keys("d");
    Wait("FileName:");
    session_->Type(c.name);
    session_->Keys("Enter");
    if (c.keys_after_name[0] != '\0') {
      Wait("Append to file?");
      session_->Keys(c.keys_after_name);
    }
    Wait(c.shown);
    // The page comes back and keys still work.
    Wait("row 01");
  }
  session_->Keys("q");
  const Ending ending = Finish();
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(ending.result, "result: open failed;open failed;write failed;write failed;written;\n");
  EXPECT_EQ(wptest::ReadText(dir_ / "screen.txt").rfind("row 01", 0), 0u);
}

// ---- the prompts ----

TEST_F(WidgetTerminal, PromptsEditWithWordStarKeys) {
  Start("prompt");
  std::string screen = Wait("FileSpec: *.*");
  EXPECT_EQ(Row(25).rfind("FileSpec: *.*", 0), 0u) << screen;
  session_->Keys("C-y");
  session_->Type("abc");
  session_->Keys("C-s");
  session_->Type("X");
  session_->Keys("C-a");
  session_->Type(">");
  session_->Keys("Enter");
  Wait("Enter line width in characters (10-80) :75");
  // 5 alone is out of range and refused; 50 is taken.
  session_->Keys("C-y");
  session_->Type("5");
  session_->Keys("Enter");
  session_->Type("0");
  session_->Keys("Enter");
  Wait("Append to file? Y");
  session_->Keys("n");
  EXPECT_EQ(Finish().result, "result: string [>abXc] width 50 no\n");
  ExpectTerminalRestored();
}

// The text a prompt offers is drawn selected, set apart from the rest of
// the field and from the prompt, in colour and in mono.
TEST_F(WidgetTerminal, OfferedTextIsDrawnSelected) {
  for (const char* environment : {"", "NO_COLOR=1"}) {
    SCOPED_TRACE(environment);
    std::filesystem::remove(dir_ / "status");
    session_.reset();
    Start("prompt", environment);
    Wait("FileSpec: *.*");
    const std::string prompt = "FileSpec: ";
    const std::vector<std::string> styles = session_->RowStyles(25);
    ASSERT_GT(styles.size(), prompt.size() + 4);
    const std::string offered = styles[prompt.size()];
    EXPECT_EQ(styles[prompt.size() + 2], offered);
    EXPECT_NE(offered, styles[prompt.size() - 1]) << "the prompt";
    EXPECT_NE(offered, styles[prompt.size() + 3]) << "the rest of the field";
    // Once a key has been pressed, the field is all one.
    session_->Keys("End");
    EXPECT_TRUE(wptest::Eventually([&] {
      const std::vector<std::string> now = session_->RowStyles(25);
      return now.size() > prompt.size() + 3 && now[prompt.size()] == now[prompt.size() + 3];
    }));
    session_->Keys("Escape");
    Wait("Enter line width");
    session_->Keys("Escape");
    Wait("Append to file?");
    session_->Keys("Escape");
    EXPECT_EQ(Finish().result, "result: string escaped width escaped escaped\n");
  }
}

}  // namespace
