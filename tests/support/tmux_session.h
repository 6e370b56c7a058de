// A terminal for end-to-end tests of the full-screen viewer: a private tmux
// server with one window of a chosen size running a command, keys sent by
// their tmux names, and the screen read back with capture-pane. Waiting is
// polling with a deadline, never a fixed sleep.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace wptest {

bool HasTmux();

// `text` in single quotes for sh.
std::string ShellQuoted(const std::string& text);

class TerminalSession {
 public:
  // Starts the server on the socket file `socket` and runs `command` (an sh
  // command line) in a window of `columns` x `rows`, with LC_ALL=C.UTF-8 so
  // that the program draws in UTF-8. The window stays when the command ends,
  // so that its last screen can still be read.
  TerminalSession(const std::string& socket, int columns, int rows, const std::string& command);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The screen as text, one line per row (trailing blanks removed).
  std::vector<std::string> Rows() const;
  std::string Screen() const;
  // The screen with its colour and attribute escapes.
  std::string ScreenWithAttributes() const;

  // Keys by tmux name, separated by blanks ("PageDown", "C-Left", "q").
  void Keys(const std::string& keys) const;
  // Literal text typed as it is.
  void Type(const std::string& text) const;
  void Resize(int columns, int rows) const;
  // The command has ended.
  bool Ended() const;
  // Process id of the command, 0 when unknown.
  int CommandPid() const;

  // Polls the screen until `ready` holds or `limit` passes; `last` gets the
  // screen last read.
  bool WaitFor(const std::function<bool(const std::string&)>& ready, std::string& last,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Waits for `text` to appear on the screen.
  bool WaitForText(const std::string& text, std::string& last,
                   std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

 private:
  std::string Run(const std::string& arguments) const;
  std::string socket_;
};

// Polls `ready` until it holds or `limit` passes.
bool Eventually(const std::function<bool()>& ready,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace wptest
