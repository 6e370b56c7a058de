// A program stopped by a signal while a file is half-written removes its
// temporary file and undoes its merge-file update, then ends by the signal;
// on its ordinary way out the same step is run or dropped.
#include "runtime/interrupt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "tests/support/eventually.h"
#include "tests/support/file_checks.h"
#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"

namespace {

using wptest::TempDir;

off_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Each step is armed on the file "f" (10 bytes, open as `fd`) of a fresh
// folder; the signal or the ordinary way out leaves it of `size` bytes, or
// gone (-1).
struct UndoCase {
  const char* what;
  std::function<void(wp::PendingUndo&, const std::string& path, int fd)> arm;
  off_t size;
};

const UndoCase kUndoCases[] = {
    {"removed", [](wp::PendingUndo& u, const std::string& p, int) { u.ArmRemove(p); }, -1},
    {"disarmed: the file has its final name",
     [](wp::PendingUndo& u, const std::string& p, int) {
       u.ArmRemove(p);
       u.Disarm();
     },
     10},
};

TEST(Interrupt, SignalRunsTheArmedStepAndEndsTheProgram) {
  for (const UndoCase& c : kUndoCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    wptest::WriteFile(dir / "f", std::string("0123456789"));
    wptest::WriteFile(dir / "f-other", std::string("x"));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int fd = ::open((dir / "f").c_str(), O_RDWR | O_CLOEXEC);
      wp::PendingUndo undo;
      c.arm(undo, dir / "f", fd);
      ::raise(SIGTERM);
      ::_exit(0);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(SizeOf(dir / "f"), c.size);
  }
}

TEST(Interrupt, OrdinaryWayOutRunsTheStepOnceOrDropsIt) {
  for (const UndoCase& c : kUndoCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    wptest::WriteFile(dir / "f", std::string("0123456789"));
    wptest::WriteFile(dir / "f-other", std::string("x"));
    const int fd = ::open((dir / "f").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
      wp::PendingUndo undo;
      c.arm(undo, dir / "f", fd);
      undo.Run();
      EXPECT_FALSE(undo.armed());
      // A second file under the name is none of the step's business.
      if (c.size < 0) wptest::WriteFile(dir / "f", std::string("new"));
      undo.Run();
    }
    ::close(fd);
    EXPECT_EQ(SizeOf(dir / "f"), c.size < 0 ? 3 : c.size);
  }
  // A step only armed and never run leaves the file alone when it goes.
  TempDir dir;
  wptest::WriteFile(dir / "f", std::string("x"));
  {
    wp::PendingUndo undo;
    undo.ArmRemove(dir / "f");
  }
  EXPECT_EQ(SizeOf(dir / "f"), 1);
}

wp::Bytes DocumentWithSummary() {
  wptest::Wp6Builder b;
  b.Add(18, wptest::SummaryRecord(5, "Author", wptest::SummaryText("Ann")));
  b.Document("Text");
  return b.Build();
}

TEST(Interrupt, StoppedUpdateLeavesTheMergeFileAsItWas) {
  TempDir dir;
  // Enough documents for the output buffer to be written out at least once.
  for (int i = 100; i < 180; ++i) {
    wptest::WriteFile(dir / wptest::NumberedName("d", i, ".wpd"), DocumentWithSummary());
  }
  // A first run makes the merge file that the second run updates.
  const auto first = wptest::RunProgram("garnelot", {dir / "d100.wpd", "-o" + dir / "out.wpd"});
  ASSERT_EQ(first.exit_status, 0) << first.console;
  const wp::Bytes before = wptest::ReadFile(dir / "out.wpd");

  // The second run merges the documents, then waits on a list file that is a named
  // pipe nobody writes into yet.
  ASSERT_EQ(::mkfifo((dir / "list").c_str(), 0600), 0);
  const int writer = ::open((dir / "list").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const pid_t pid = wptest::StartDetached("garnelot", {dir / "d*.wpd", "@" + dir.path() + "/list",
                                                       "-U", "-o" + dir.path() + "/out.wpd"});
  ASSERT_GE(pid, 0);
  // Records reach the disk, in the new file beside the merge file, before
  // the list is read.
  const auto new_file_size = [&dir] {
    for (const std::string& name : wptest::ListNames(dir.path())) {
      if (name.rfind(".wputils-", 0) == 0) return SizeOf(dir / name);
    }
    return off_t{-1};
  };
  EXPECT_TRUE(
      wptest::Eventually([&] { return new_file_size() > static_cast<off_t>(before.size()); },
                         std::chrono::seconds(30)));
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(writer);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(wptest::ReadFile(dir / "out.wpd"), before);
  // The new file went with the run.
  EXPECT_EQ(new_file_size(), -1);
}

}  // namespace
