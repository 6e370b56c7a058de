#include "tests/support/tmux_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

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

namespace {

struct ToolRun {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs `argv[0]` found on the PATH with standard input on /dev/null, within
// `limit`.
ToolRun RunTool(const std::vector<std::string>& args, std::chrono::seconds limit) {
  ToolRun run;
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return run;
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return run;
  }
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool out_open = pid > 0, err_open = pid > 0;
  char buffer[4096];
  while (out_open || err_open) {
    const int left = MillisecondsLeft(deadline, pid, args[0]);
    if (left < 0) break;
    pollfd watch[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                       {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    if (::poll(watch, 2, left) < 0 && errno != EINTR) break;
    const auto drain = [&](const pollfd& fd, bool& open, std::string& into) {
      if (!(fd.revents & (POLLIN | POLLHUP | POLLERR))) return;
      const ssize_t got = ::read(fd.fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) return;
      if (got <= 0) {
        open = false;
      } else {
        into.append(buffer, static_cast<std::size_t>(got));
      }
    };
    drain(watch[0], out_open, run.out);
    drain(watch[1], err_open, run.err);
  }
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  return run;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

TerminalSession::TerminalSession(int columns, int rows, const std::string& command) {
  // Socket paths are short (about 100 bytes): a folder of its own in /tmp.
  char folder[] = "/tmp/wptmux-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    ADD_FAILURE() << "no folder for the tmux socket: " << std::strerror(errno);
    return;
  }
  own_directory_ = folder;
  socket_ = own_directory_ + "/socket";
  Start(columns, rows, command);
}

TerminalSession::TerminalSession(const std::string& socket, int columns, int rows,
                                 const std::string& command)
    : socket_(socket) {
  Start(columns, rows, command);
}

void TerminalSession::Start(int columns, int rows, const std::string& command) {
  // One invocation: the options are set before the window's command starts.
  // The bells the window rings are counted in the option @bells.
  Run({"-f",
       "/dev/null",
       "start-server",
       ";",
       "set-option",
       "-g",
       "remain-on-exit",
       "on",
       ";",
       "set-option",
       "-g",
       "@bells",
       "0",
       ";",
       "set-hook",
       "-g",
       "alert-bell",
       "set-option -gF @bells '#{e|+:#{@bells},1}'",
       ";",
       "new-session",
       "-d",
       "-s",
       "t",
       "-x",
       std::to_string(columns),
       "-y",
       std::to_string(rows),
       "LC_ALL=C.UTF-8; export LC_ALL; " + command});
}

TerminalSession::~TerminalSession() {
  // The server takes a moment to go after kill-server has returned (about
  // two seconds with tmux 3.3); its socket is its own, so no later session
  // meets it, and nothing waits for it.
  if (!socket_.empty()) Run({"kill-server"}, true);
  if (!own_directory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(own_directory_, ignored);
  }
}

std::string TerminalSession::Run(const std::vector<std::string>& arguments, bool quiet) const {
  std::vector<std::string> line = {"tmux", "-S", socket_};
  line.insert(line.end(), arguments.begin(), arguments.end());
  const ToolRun run = RunTool(line, std::chrono::seconds(20));
  if (!quiet && (run.status != 0 || !run.err.empty())) {
    std::string shown;
    for (const std::string& word : line) shown += " " + ShellQuoted(word);
    ADD_FAILURE() << "tmux failed (status " << run.status << "):" << shown << "\n" << run.err;
  }
  return run.out;
}

std::vector<std::string> TerminalSession::Rows() const {
  std::vector<std::string> rows;
  std::istringstream in(Screen());
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

std::string TerminalSession::Screen() const {
  return Run({"capture-pane", "-p", "-t", "t"});
}

std::string TerminalSession::ScreenWithAttributes() const {
  return Run({"capture-pane", "-p", "-e", "-t", "t"});
}

std::vector<std::string> TerminalSession::RowStyles(int row) const {
  // -N keeps the blanks at the end of a row, which may carry attributes.
  std::istringstream in(Run({"capture-pane", "-p", "-e", "-N", "-t", "t"}));
  std::string line;
  for (int r = 1; r <= row; ++r) {
    if (!std::getline(in, line)) return {};
  }
  // The select graphic rendition state, kept as tmux writes it.
  std::string foreground, background;
  bool bold = false, underline = false, reverse = false;
  const auto style = [&] {
    std::string word;
    if (!foreground.empty()) word += "fg=" + foreground + " ";
    if (!background.empty()) word += "bg=" + background + " ";
    if (bold) word += "bold ";
    if (underline) word += "underline ";
    if (reverse) word += "reverse ";
    if (!word.empty()) word.pop_back();
    return word;
  };
  std::vector<std::string> styles;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == '\x1b' && at + 1 < line.size() && line[at + 1] == '[') {
      const std::size_t end = line.find_first_of("ABCDEFGHJKSTfmnsu", at + 2);
      if (end == std::string::npos) break;
      if (line[end] == 'm') {
        std::vector<std::string> codes;
        std::istringstream parts(line.substr(at + 2, end - at - 2));
        for (std::string code; std::getline(parts, code, ';');) codes.push_back(code);
        if (codes.empty()) codes.push_back("0");
        for (std::size_t i = 0; i < codes.size(); ++i) {
          const int n = std::atoi(codes[i].c_str());
          if (n == 0) {
            foreground.clear();
            background.clear();
            bold = underline = reverse = false;
          } else if (n == 1) {
            bold = true;
          } else if (n == 4) {
            underline = true;
          } else if (n == 7) {
            reverse = true;
          } else if (n == 22) {
            bold = false;
          } else if (n == 24) {
            underline = false;
          } else if (n == 27) {
            reverse = false;
          } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
            foreground = std::to_string(n >= 90 ? n - 90 + 8 : n - 30);
          } else if (n == 39) {
            foreground.clear();
          } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
            background = std::to_string(n >= 100 ? n - 100 + 8 : n - 40);
          } else if (n == 49) {
            background.clear();
          } else if ((n == 38 || n == 48) && i + 2 < codes.size() && codes[i + 1] == "5") {
            (n == 38 ? foreground : background) = codes[i + 2];
            i += 2;
          }
        }
      }
      at = end + 1;
      continue;
    }
    // One cell per character.
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(line[at]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    styles.push_back(style());
    at += length;
  }
  return styles;
}

void TerminalSession::Keys(const std::string& keys) const {
  std::vector<std::string> arguments = {"send-keys", "-t", "t"};
  for (const std::string& key : Words(keys)) arguments.push_back(key);
  Run(arguments);
}

void TerminalSession::Type(const std::string& text) const {
  Run({"send-keys", "-t", "t", "-l", text});
}

void TerminalSession::Resize(int columns, int rows) const {
  Run({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool TerminalSession::Ended() const {
  return Run({"display-message", "-p", "-t", "t", "#{pane_dead}"}).rfind("1", 0) == 0;
}

bool TerminalSession::TakeBell() const {
  const int rung = std::atoi(Run({"display-message", "-p", "-t", "t", "#{@bells}"}).c_str());
  const bool new_bell = rung > bells_taken_;
  bells_taken_ = rung;
  return new_bell;
}

bool TerminalSession::MouseReported() const {
  return Run({"display-message", "-p", "-t", "t", "#{mouse_standard_flag}"}) == "1\n";
}

int TerminalSession::CommandPid() const {
  return std::atoi(Run({"display-message", "-p", "-t", "t", "#{pane_pid}"}).c_str());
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

}  // namespace wptest
