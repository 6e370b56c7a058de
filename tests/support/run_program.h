// Runs a built program as a user would, detached from any controlling
// terminal so that its console text arrives on standard error.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "formats/bytes.h"

namespace wptest {

struct RunOptions {
  std::string working_directory;         // empty: the test's own
  std::string input;                     // bytes fed to standard input
  std::vector<std::string> environment;  // extra NAME=VALUE entries
  // When set, standard output goes to this file (for example /dev/full)
  // instead of into RunResult::out.
  std::string output_path;
  int timeout_seconds = 60;
  // When set (and the test runs as root), the program runs as this user
  // and group, without supplementary groups: a copy of it, in a folder of
  // its own that every user may reach, since the build may lie in a folder
  // only root enters.
  int user_id = -1;
  int group_id = -1;
};

struct RunResult {
  int exit_status = -1;  // -1 when the program did not exit normally
  std::string out;       // standard output
  std::string console;   // standard error, where the console device lands
};

// `program` is a name in the build's bin directory (for example "kestrand").
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

std::string ProgramPath(const std::string& program);

// The argument vector of execv for `path` and `args`, ending with a null
// pointer; it points into both, which must outlive it.
std::vector<char*> ArgumentVector(const std::string& path, const std::vector<std::string>& args);

// Milliseconds left until `deadline` for the run of `program` (process
// `pid`); when none are, the process is killed, the test fails and the
// result is -1.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline, int pid,
                     const std::string& program);

// Starts `program` in a session of its own with standard input on
// /dev/null and standard output and error on /dev/null or, when given, in
// the file `output_path`, for a test that stops it at a moment of its
// choice; the caller waits for it. -1 when it cannot be started.
int StartDetached(const std::string& program, const std::vector<std::string>& args,
                  const std::string& output_path = {});

// A fresh directory, removed with all it holds when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// `prefix`, the number in decimal and `suffix`: one name of a numbered series.
std::string NumberedName(std::string prefix, int number, const std::string& suffix);

// What the test process itself writes on standard output while the object
// lives: the descriptor is pointed at a file of its own and given back at
// the end.
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  // Everything written so far.
  std::string Text();

 private:
  int saved_ = -1;
  int file_ = -1;
};

void WriteFile(const std::string& path, const wp::Bytes& bytes);
void WriteFile(const std::string& path, const std::string& text);
wp::Bytes ReadFile(const std::string& path);
std::string ReadText(const std::string& path);
void MakeDirectory(const std::string& path);

}  // namespace wptest
