// Names and text from files on a terminal: control bytes and bytes that
// are not UTF-8 are shown escaped, valid UTF-8 is kept; into a pipe every
// byte stays as it is.
#include "runtime/terminal_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/terminal_run.h"
#include "tests/support/wp_builder.h"

namespace {

using wptest::TempDir;

TEST(EscapeForTerminal, Table) {
  const struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain ASCII", "report.wpd", "report.wpd"},
      {"empty", "", ""},
      {"a backslash stays", "a\\b", "a\\b"},
      {"ESC and a title sequence", "\033]0;owned\007", "\\033]0;owned\\a"},
      {"the seven named controls", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
      {"NUL inside", std::string("a\0b", 3), "a\\000b"},
      {"other controls in octal", "\001\037", "\\001\\037"},
      {"DEL", "x\177", "x\\177"},
      {"two-byte UTF-8 kept", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"three-byte UTF-8 kept", "\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},
      {"four-byte UTF-8 kept", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a stray byte",
       "a\xFF"
       "b",
       "a\\377b"},
      {"a lone continuation byte", "\x80", "\\200"},
      {"a sequence cut short at the end", "ok\xE2\x82", "ok\\342\\202"},
      {"a sequence cut short by ASCII",
       "\xC3"
       "A",
       "\\303A"},
      {"an overlong slash", "\xC0\xAF", "\\300\\257"},
      {"an overlong three-byte form", "\xE0\x80\xAF", "\\340\\200\\257"},
      {"a surrogate", "\xED\xA0\x80", "\\355\\240\\200"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\\364\\220\\200\\200"},
      {"a C1 control (CSI)",
       "\xC2\x9B"
       "2J",
       "\\302\\2332J"},
      {"the first character past the C1 controls", "\xC2\xA0", "\xC2\xA0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::EscapeForTerminal(c.text), c.shown) << c.what;
  }
}

// Names shortened to a width keep their beginning and more of their end,
// counted in terminal columns, never cutting a character in two.
TEST(ShortenMiddle, Table) {
  const std::string e = "\xE2\x80\xA6";     // the ellipsis
  const std::string wide = "\xE6\x97\xA5";  // a two-column ideograph
  const std::string acute = "e\xCC\x81";    // e and a combining acute accent
  const struct {
    const char* what;
    std::string text;
    int columns;
    std::string shown;
  } cases[] = {
      {"fits", "report.wpd", 10, "report.wpd"},
      {"fits with room", "a.wpd", 40, "a.wpd"},
      {"one column too long", "report1.wpd", 10, "repo" + e + "1.wpd"},
      {"dates at the end stay apart", "Carta a la familia - 1994-03-12.wpd", 24,
       "Carta a la " + e + "94-03-12.wpd"},
      {"no columns", "report.wpd", 0, ""},
      {"negative columns", "report.wpd", -3, ""},
      {"one column", "report.wpd", 1, e},
      {"two columns", "report.wpd", 2, e + "d"},
      {"wide characters counted twice", wide + wide + wide + wide, 7, wide + e + wide + wide},
      {"a wide character that does not fit is left out", wide + wide + wide, 4, e + wide},
      {"a combining mark stays with its letter", acute + acute + acute + acute, 3,
       acute + e + acute},
      {"combining marks take no column", acute + acute + acute, 3, acute + acute + acute},
      {"a stray byte counts as one column",
       "ab\xFF"
       "cdef",
       5, "ab" + e + "ef"},
  };
  for (const auto& c : cases) {
    const std::string shown = wp::ShortenMiddle(c.text, c.columns);
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_LE(wp::TextColumns(shown), std::max(c.columns, 0)) << c.what;
  }
}

// A name that would retitle the terminal, ring its bell, break the line and
// carry a byte that is no UTF-8, around a letter that is.
const std::string kHostileName = "a\033]0;x\007b\n\377\xC3\xA9.wpd";
const std::string kHostileShown = "a\\033]0;x\\ab\\n\\377\xC3\xA9.wpd";

// What a terminal must never receive from a name: a control byte other
// than the line end, DEL, or the stray byte.
std::string UnsafeBytesIn(const std::string& output) {
  std::string unsafe;
  for (const char ch : output) {
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F || byte == 0xFF) unsafe += ch;
  }
  return unsafe;
}

TEST(TerminalText, HostileNameEscapedOnATerminalAndKeptInAPipe) {
  TempDir dir;
  TempDir merged;
  // A document without a summary, so that garnelot -S lists it.
  wptest::WriteFile(dir / kHostileName, wptest::Wp6Builder().Document("Hello").Build());
  const struct {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    std::string name;  // the name the output names, as it is
  } cases[] = {
      {"kestrand's report", "kestrand", {dir / "*.*"}, dir / kHostileName},
      {"tolpan's backup line", "tolpan", {dir / "*.wpd"}, dir / kHostileName},
      {"tolpan's failure on the console",
       "tolpan",
       {dir / ("gone" + kHostileName)},
       dir / ("gone" + kHostileName)},
      {"garnelot's list of documents without a summary",
       "garnelot",
       {dir / "*.wpd", "-o" + merged / "m.wpd", "-S"},
       dir / kHostileName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const wptest::TerminalRun shown = wptest::RunOnTerminal(c.program, c.args);
    EXPECT_EQ(UnsafeBytesIn(shown.bytes), "") << shown.bytes;
    const std::string escaped =
        c.name.substr(0, c.name.size() - kHostileName.size()) + kHostileShown;
    EXPECT_NE(shown.bytes.find(escaped), std::string::npos) << shown.bytes;

    const wptest::RunResult piped = wptest::RunProgram(c.program, c.args);
    EXPECT_EQ(shown.exit_status, piped.exit_status);
    const std::string both = piped.out + piped.console;
    EXPECT_NE(both.find(c.name), std::string::npos) << both;
    EXPECT_EQ(both.find(kHostileShown), std::string::npos) << both;
  }
}

// kestrand's records on a terminal: a name that would retitle the
// terminal (CSV), one with DEL and a C1 control that JSON leaves as they
// are. Escaped as garnelot escapes its records; into a pipe the exact bytes.
TEST(TerminalText, KestrandRecordsEscapedOnATerminalAndExactInAPipe) {
  const struct {
    const char* format;
    std::string name;
    std::string shown;
  } cases[] = {
      {"--format=csv", "t\033]2;owned\007.wpd", "t\\033]2;owned\\a.wpd"},
      {"--format=jsonl", "d\177\302\2332J.wpd", "d\\177\\302\\2332J.wpd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    TempDir dir;
    wptest::WriteFile(dir / c.name, wptest::Wp6Builder().Document("Hello").Build());
    const std::vector<std::string> args = {c.format, dir / "*.wpd"};
    const wptest::TerminalRun shown = wptest::RunOnTerminal("kestrand", args);
    EXPECT_EQ(shown.exit_status, 0);
    std::string unsafe;
    for (std::size_t i = 0; i < shown.bytes.size(); ++i) {
      const auto byte = static_cast<unsigned char>(shown.bytes[i]);
      const auto next =
          i + 1 < shown.bytes.size() ? static_cast<unsigned char>(shown.bytes[i + 1]) : 0;
      const bool c1 = byte == 0xC2 && next >= 0x80 && next <= 0x9F;
      if ((byte < 0x20 && byte != '\n' && byte != '\r') || byte == 0x7F || c1)
        unsafe += shown.bytes[i];
    }
    EXPECT_EQ(unsafe, "") << shown.bytes;
    EXPECT_NE(shown.bytes.find(c.shown), std::string::npos) << shown.bytes;

    const wptest::RunResult piped = wptest::RunProgram("kestrand", args);
    EXPECT_EQ(piped.exit_status, 0);
    EXPECT_NE(piped.out.find(c.name), std::string::npos) << piped.out;
  }
}

}  // namespace
