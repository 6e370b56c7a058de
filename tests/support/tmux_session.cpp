#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/support/run_program.h"

namespace wptest {

bool HasTmux() {
  return std::system("command -v tmux > /dev/null 2>&1") == 0;
}

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

TerminalSession::TerminalSession(const std::string& socket, int columns, int rows,
                                 const std::string& command)
    : socket_(socket) {
  // One invocation: the option is set before the window's command starts.
  // The bells the window rings are counted in the option @bells.
  Run("-f /dev/null start-server \\; set-option -g remain-on-exit on \\; set-option -g @bells 0 "
      "\\; set-hook -g alert-bell \"set-option -gF @bells '#{e|+:#{@bells},1}'\" "
      "\\; new-session -d -s t -x " +
      std::to_string(columns) + " -y " + std::to_string(rows) + " " +
      ShellQuoted("LC_ALL=C.UTF-8; export LC_ALL; " + command));
}

TerminalSession::~TerminalSession() {
  Run("kill-server");
}

std::string TerminalSession::Run(const std::string& arguments) const {
  const std::string line = "tmux -S " + ShellQuoted(socket_) + " " + arguments + " 2>/dev/null";
  std::string out;
  if (std::FILE* pipe = ::popen(line.c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

std::vector<std::string> TerminalSession::Rows() const {
  std::vector<std::string> rows;
  std::istringstream in(Screen());
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

std::string TerminalSession::Screen() const {
  return Run("capture-pane -p -t t");
}

std::string TerminalSession::ScreenWithAttributes() const {
  return Run("capture-pane -p -e -t t");
}

void TerminalSession::Keys(const std::string& keys) const {
  Run("send-keys -t t " + keys);
}

void TerminalSession::Type(const std::string& text) const {
  Run("send-keys -t t -l " + ShellQuoted(text));
}

void TerminalSession::Resize(int columns, int rows) const {
  Run("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

bool TerminalSession::Ended() const {
  return Run("display-message -p -t t '#{pane_dead}'").rfind("1", 0) == 0;
}

bool TerminalSession::TakeBell() const {
  const int rung = std::atoi(Run("display-message -p -t t '#{@bells}'").c_str());
  const bool new_bell = rung > bells_taken_;
  bells_taken_ = rung;
  return new_bell;
}

int TerminalSession::CommandPid() const {
  return std::atoi(Run("display-message -p -t t '#{pane_pid}'").c_str());
}

bool TerminalSession::WaitFor(const std::function<bool(const std::string&)>& ready,
                              std::string& last, std::chrono::milliseconds limit) const {
  return Eventually(
      [&] {
        last = Screen();
        return ready(last);
      },
      limit);
}

bool TerminalSession::WaitForText(const std::string& text, std::string& last,
                                  std::chrono::milliseconds limit) const {
  return WaitFor([&](const std::string& screen) { return screen.find(text) != std::string::npos; },
                 last, limit);
}

std::string RecordedCommand(const std::string& directory, const std::string& command) {
  const std::string d = ShellQuoted(directory);
  return "trap true INT TERM; " + command + " 2> " + d + "/err.txt; echo $? > " + d +
         "/status.tmp; stty -a > " + d + "/stty.txt; mv " + d + "/status.tmp " + d + "/status";
}

CommandEnding WaitForCommandEnd(const std::string& directory, std::chrono::milliseconds limit) {
  CommandEnding ending;
  const std::string status = directory + "/status";
  const auto exists = [&] { return ::access(status.c_str(), F_OK) == 0; };
  if (!Eventually(exists, limit)) return ending;
  ending.ended = true;
  ending.status = std::atoi(ReadText(status).c_str());
  ending.err = ReadText(directory + "/err.txt");
  ending.modes = ReadText(directory + "/stty.txt");
  return ending;
}

std::string TerminalModeProblems(const std::string& modes) {
  // Each mode stands as a word of its own, with "-" before it when off.
  std::istringstream in(modes);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  const auto has = [&](const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  std::string problems;
  for (const char* mode : {"icanon", "echo", "ixon"}) {
    if (!has(mode) || has(std::string("-") + mode)) problems += std::string(mode) + " is off; ";
  }
  return problems;
}

bool Eventually(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return ready();
}

}  // namespace wptest
