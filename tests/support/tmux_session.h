// A terminal for end-to-end tests of the full-screen viewer: a private tmux
// server with one window of a chosen size running a command, keys sent by
// their tmux names, and the screen read back with capture-pane. Each
// session has a server and a socket of its own, so that a server still
// shutting down is never met by the next session; a tmux command that fails
// fails the test with tmux's own message. Waiting is polling with a
// deadline, never a fixed sleep.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/eventually.h"

namespace wptest {

bool HasTmux();

// `text` in single quotes for sh.
std::string ShellQuoted(const std::string& text);

class TerminalSession {
 public:
  // Starts a server on a socket of its own and runs `command` (an sh
  // command line) in a window of `columns` x `rows`, with LC_ALL=C.UTF-8 so
  // that the program draws in UTF-8. The window stays when the command ends,
  // so that its last screen can still be read.
  TerminalSession(int columns, int rows, const std::string& command);
  // The same on the socket file `socket`, which no other session may use.
  TerminalSession(const std::string& socket, int columns, int rows, const std::string& command);
  // Ends the server.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The screen as text, one line per row (trailing blanks removed).
  std::vector<std::string> Rows() const;
  std::string Screen() const;
  // The screen with its colour and attribute escapes.
  std::string ScreenWithAttributes() const;
  // The style of each cell of row `row` (from 1): its colours and
  // attributes as one comparable word such as "fg=0 bg=7 reverse", "" for
  // the terminal's default.
  std::vector<std::string> RowStyles(int row) const;

  // Keys by tmux name, separated by blanks ("PageDown", "C-Left", "q").
  void Keys(const std::string& keys) const;
  // Literal text typed as it is.
  void Type(const std::string& text) const;
  void Resize(int columns, int rows) const;
  // The command has ended.
  bool Ended() const;
  // The terminal bell has rung since the last call.
  bool TakeBell() const;
  // Process id of the command, 0 when unknown.
  int CommandPid() const;
  // The program asked the terminal to report mouse buttons.
  bool MouseReported() const;

  // Polls the screen until `ready` holds or `limit` passes; `last` gets the
  // screen last read.
  bool WaitFor(const std::function<bool(const std::string&)>& ready, std::string& last,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Waits for `text` to appear on the screen.
  bool WaitForText(const std::string& text, std::string& last,
                   std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

 private:
  void Start(int columns, int rows, const std::string& command);
  // Runs tmux on the session's socket with `arguments` (one word each,
  // ";" between commands) and gives its standard output; a failure of
  // tmux fails the test with its message, unless `quiet`.
  std::string Run(const std::vector<std::string>& arguments, bool quiet = false) const;
  std::string own_directory_;  // holds the socket when the session made it
  std::string socket_;
  mutable int bells_taken_ = 0;
};

// A command line for TerminalSession that records in `directory` what the
// command leaves behind: its standard error in err.txt, the terminal's
// modes afterwards in stty.txt, and its exit status in "status", written
// last. The shell survives Ctrl-C and a termination request to the
// command, so that the record is made then too.
std::string RecordedCommand(const std::string& directory, const std::string& command);

struct CommandEnding {
  bool ended = false;
  int status = -1;
  std::string err;    // standard error
  std::string modes;  // stty -a after the command
};
// Waits for a RecordedCommand to end and reads its record.
CommandEnding WaitForCommandEnd(const std::string& directory,
                                std::chrono::milliseconds limit = std::chrono::seconds(20));

// What is wrong in `stty -a` output for a shell: canonical input, echo and
// flow control must be on. Empty when all is well.
std::string TerminalModeProblems(const std::string& modes);

}  // namespace wptest
