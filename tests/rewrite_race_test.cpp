// Another program at work on the file a run is reading: the built programs
// are stopped (SIGSTOP) once their new file exists beside the input, the
// file is changed under them, and they are let go on. What the other
// program left must stay under the name; the run says so and ends with
// status 1. Two rewriting runs of one file take turns through their lock.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/wp_builder.h"

namespace {

using wp::Bytes;
using wptest::TempDir;

// Large enough that copying the document area takes a while after the new
// file appears; a hole on disk, so quick to make.
constexpr std::uint64_t kLargeBytes = 32u << 20;

Bytes SmallDocument(const std::string& text) {
  wptest::Wp6Builder b;
  b.Add(0x23, Bytes(20, 7));
  b.Add(18, Bytes(30, 3));
  b.Document(text);
  return b.Build();
}

// A document, or a macro (with a run packet) that dremlock takes, whose
// document area ends the file.
Bytes Prefix(bool macro) {
  wptest::Wp6Builder b;
  if (macro) b.Add(10, Bytes(40, 1));
  b.Add(0x23, Bytes(20, 7));
  b.Add(18, Bytes(30, 3));
  b.Document("Start of the text.");
  return b.Build();
}

// The command line of a run on `input`: its full name, then `args`, where
// "out" stands for an output name in the test folder.
std::vector<std::string> Arguments(const TempDir& dir, const std::string& input,
                                   const std::vector<std::string>& args) {
  std::vector<std::string> all{input};
  for (const std::string& a : args) all.push_back(a == "out" ? dir / "out" : a);
  return all;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Whether a temporary file of the programs stands in `directory`.
bool HasTemporary(const std::string& directory) {
  DIR* d = ::opendir(directory.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    if (std::string(e->d_name).rfind(".wputils-", 0) == 0) found = true;
  }
  ::closedir(d);
  return found;
}

// A run started detached, its output in a file; stopped, let go on and
// waited for, with a deadline on every wait.
class StoppableRun {
 public:
  StoppableRun(const TempDir& dir, const std::string& program, const std::vector<std::string>& args)
      : output_(dir / wptest::NumberedName("run-" + program + "-", ++runs_, ".out")) {
    pid_ = wptest::StartDetached(program, args, output_);
  }
  ~StoppableRun() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  StoppableRun(const StoppableRun&) = delete;
  StoppableRun& operator=(const StoppableRun&) = delete;

  // Stops the run as soon as `ready` holds, asking as often as it can so
  // that the run is caught early in its copy. False when the run ended, or
  // the deadline passed, first.
  bool StopWhen(const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (ready()) return ::kill(pid_, SIGSTOP) == 0 && Stopped();
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        waited_ = true;
        return false;
      }
    }
    return false;
  }

  // The exit status once the run, let go on, has ended; -1 when it did not
  // end within the deadline (it is killed) or ended by a signal.
  int ContinueAndWait() {
    ::kill(pid_, SIGCONT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return -1;
      }
      ::usleep(2000);
    }
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Output() const { return wptest::ReadText(output_); }

 private:
  // Waits until the process is seen stopped.
  bool Stopped() {
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WUNTRACED);
    return got == pid_ && WIFSTOPPED(status);
  }

  static inline int runs_ = 0;
  std::string output_;
  pid_t pid_ = -1;
  bool waited_ = false;
};

// Writes a large document of `prefix` to `input` and starts `program` on
// it, stopped while its new file is being written. The poll that sees the
// new file and the stop that follows are two steps: a run that got past
// its rename between them is let finish and started again on a fresh
// input, a few times; nothing when no try caught it in time.
std::unique_ptr<StoppableRun> StartAndStopWhileWriting(const TempDir& dir, const std::string& input,
                                                       const Bytes& prefix,
                                                       const std::string& program,
                                                       const std::vector<std::string>& args) {
  constexpr int kTries = 5;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (!wptest::WriteLongDocument(input, prefix, kLargeBytes)) return nullptr;
    auto run = std::make_unique<StoppableRun>(dir, program, args);
    if (run->StopWhen([&] { return HasTemporary(dir.path()); }) && HasTemporary(dir.path())) {
      return run;
    }
    run->ContinueAndWait();
    // What the finished run left (backups, outputs) goes before the next try.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path(), ignored)) {
      if (entry.path().filename().string().rfind("run-", 0) != 0) {
        std::filesystem::remove_all(entry.path(), ignored);
      }
    }
  }
  return nullptr;
}

enum class Change {
  kOverwrite,   // another document written into the same file
  kEditorSave,  // another document saved beside it and renamed over the name
  kAppend,      // bytes added at its end
};

// Changes `path` as another program would; gives what it then holds.
Bytes ChangeFile(const std::string& path, Change change) {
  const Bytes other = SmallDocument("A different document, saved meanwhile.");
  switch (change) {
    case Change::kOverwrite:
      wptest::WriteFile(path, other);
      break;
    case Change::kEditorSave:
      wptest::WriteFile(path + ".new", other);
      EXPECT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
      break;
    case Change::kAppend: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      EXPECT_GE(fd, 0);
      EXPECT_EQ(::write(fd, "appended", 8), 8);
      ::close(fd);
      break;
    }
  }
  return wptest::ReadFile(path);
}

struct RaceCase {
  const char* name;
  std::string program;
  bool macro;                     // the input is a macro (dremlock)
  std::vector<std::string> args;  // after the input's full name
  Change change;
  std::string line;                 // what the run says
  std::vector<std::string> absent;  // never made
};

const std::string kInPlace = " changed while it was being rewritten; left as it is";
const std::string kRead = " changed while it was being read; ";

const RaceCase kRaceCases[] = {
    {"TolpanInPlaceOverwritten", "tolpan", false, {}, Change::kOverwrite, kInPlace, {"doc.F01"}},
    {"TolpanInPlaceEditorSave", "tolpan", false, {}, Change::kEditorSave, kInPlace, {"doc.F01"}},
    {"TolpanInPlaceEditorSaveNoBackup",
     "tolpan",
     false,
     {"-K"},
     Change::kEditorSave,
     kInPlace,
     {"doc.F01"}},
    {"TolpanInPlaceAppended", "tolpan", false, {"-K"}, Change::kAppend, kInPlace, {"doc.F01"}},
    {"TolpanNewFileEditorSave", "tolpan", false, {"out"}, Change::kEditorSave, kRead, {"out"}},
    {"DremlockInPlaceOverwritten",
     "dremlock",
     true,
     {"-S"},
     Change::kOverwrite,
     kInPlace,
     {"doc.M01"}},
    {"DremlockInPlaceEditorSave",
     "dremlock",
     true,
     {"-SK"},
     Change::kEditorSave,
     kInPlace,
     {"doc.M01"}},
    {"DremlockInPlaceAppended", "dremlock", true, {"-S"}, Change::kAppend, kInPlace, {"doc.M01"}},
    {"VeltrakOverwritten", "veltrak", false, {"out", "-FE"}, Change::kOverwrite, kRead, {"out"}},
    {"VeltrakEditorSave", "veltrak", false, {"out", "-FE"}, Change::kEditorSave, kRead, {"out"}},
    {"VeltrakAppended", "veltrak", false, {"out", "-FE"}, Change::kAppend, kRead, {"out"}},
};

void PrintTo(const RaceCase& c, std::ostream* os) {
  *os << c.name;
}

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

class RewriteRace : public testing::TestWithParam<RaceCase> {};

TEST_P(RewriteRace, WhatTheOtherProgramLeftStays) {
  const RaceCase& c = GetParam();
  TempDir dir;
  const std::string input = dir / "doc.wpd";
  std::unique_ptr<StoppableRun> run = StartAndStopWhileWriting(
      dir, input, Prefix(c.macro), c.program, Arguments(dir, input, c.args));
  ASSERT_TRUE(run) << "the run was never stopped while its new file was written";
  const Bytes left = ChangeFile(input, c.change);
  EXPECT_EQ(run->ContinueAndWait(), 1) << run->Output();

  EXPECT_NE(run->Output().find(input + c.line), std::string::npos) << run->Output();
  EXPECT_EQ(wptest::ReadFile(input), left);
  for (const std::string& name : c.absent) EXPECT_FALSE(Exists(dir / name)) << name;
  EXPECT_FALSE(HasTemporary(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, RewriteRace, testing::ValuesIn(kRaceCases), CaseName<RaceCase>);

// The run that cannot have the lock in time, while another rewrites the
// file in place.
struct LockedCase {
  const char* name;
  std::string program;
  std::vector<std::string> args;  // after the input's full name; "out" as above
  std::string line;               // after the input's name
};

const LockedCase kLockedCases[] = {
    {"TolpanInPlace", "tolpan", {"-K"}, " is locked by another run; left as it is"},
    {"TolpanNewFile", "tolpan", {"out"}, " is locked by another run; "},
    {"Veltrak", "veltrak", {"out", "-FE"}, " is locked by another run; "},
};

void PrintTo(const LockedCase& c, std::ostream* os) {
  *os << c.name;
}

// A tolpan run in place on a large document, stopped while it holds its
// lock and writes its new file.
class FirstRunHoldsLock : public testing::Test {
 protected:
  void SetUp() override {
    first_ = StartAndStopWhileWriting(dir_, input_, Prefix(false), "tolpan", {input_});
    ASSERT_TRUE(first_) << "the run was never stopped while its new file was written";
    before_ = wptest::ReadFile(input_);
  }

  TempDir dir_;
  const std::string input_ = dir_ / "doc.wpd";
  Bytes before_;
  std::unique_ptr<StoppableRun> first_;
};

class RewriteLock : public FirstRunHoldsLock, public testing::WithParamInterface<LockedCase> {};

TEST_P(RewriteLock, WaitsForTheRunThatRewritesTheFile) {
  const LockedCase& c = GetParam();
  wptest::RunOptions options;
  options.environment = {"WPUTILS_LOCK_TIMEOUT=1"};
  options.timeout_seconds = 30;
  const wptest::RunResult second =
      wptest::RunProgram(c.program, Arguments(dir_, input_, c.args), options);
  EXPECT_EQ(second.exit_status, 1) << second.out << second.console;
  EXPECT_NE((second.out + second.console).find(input_ + c.line), std::string::npos)
      << second.out << second.console;
  EXPECT_FALSE(Exists(dir_ / "out"));
  EXPECT_EQ(wptest::ReadFile(input_), before_);

  // The first run was not disturbed.
  EXPECT_EQ(first_->ContinueAndWait(), 0) << first_->Output();
  EXPECT_EQ(wptest::ReadFile(dir_ / "doc.F01"), before_);
}

INSTANTIATE_TEST_SUITE_P(Cases, RewriteLock, testing::ValuesIn(kLockedCases), CaseName<LockedCase>);

// A second run in place that waits long enough works on what the first
// left: two backups, one of each step, and nothing interleaved.
TEST_F(FirstRunHoldsLock, SecondRunStartsFromTheFirstRunsResult) {
  StoppableRun second(dir_, "tolpan", {input_, "-U"});
  EXPECT_EQ(first_->ContinueAndWait(), 0) << first_->Output();
  EXPECT_EQ(second.ContinueAndWait(), 0) << second.Output();
  EXPECT_EQ(wptest::ReadFile(dir_ / "doc.F01"), before_);
  const Bytes after_first = wptest::ReadFile(dir_ / "doc.F02");
  EXPECT_NE(after_first, before_);
  EXPECT_LT(wptest::ReadFile(input_).size(), after_first.size());  // the summary went too
  EXPECT_FALSE(HasTemporary(dir_.path()));
}

}  // namespace
