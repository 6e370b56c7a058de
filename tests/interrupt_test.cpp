// A program stopped by a signal while a file is half-written removes its
// temporary file and undoes its merge-file update, then ends by the signal.
#include "runtime/interrupt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"

namespace {

using wptest::TempDir;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string g_undo_marker;
void RemoveMarker() {
  ::unlink(g_undo_marker.c_str());
}

TEST(Interrupt, SignalRemovesThePendingFileAndRunsTheUndoStep) {
  const struct {
    bool cleared;  // the temporary file got its final name before the signal
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    TempDir dir;
    wptest::WriteFile(dir / "temp", std::string("half"));
    wptest::WriteFile(dir / "marker", std::string("x"));
    g_undo_marker = dir / "marker";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      wp::SetPendingTemporaryFile(dir / "temp");
      wp::SetInterruptUndo(RemoveMarker);
      if (c.cleared) wp::ClearPendingTemporaryFile();
      ::raise(SIGTERM);
      ::_exit(0);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(Exists(dir / "temp"), c.cleared);
    EXPECT_FALSE(Exists(dir / "marker"));
  }
}

wp::Bytes DocumentWithSummary() {
  wptest::Wp6Builder b;
  b.Add(18, wptest::SummaryRecord(5, "Author", wptest::SummaryText("Ann")));
  b.Document("Text");
  return b.Build();
}

off_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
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
  const std::string program = wptest::ProgramPath("garnelot");
  const std::string in = dir / "d*.wpd", list = "@" + dir.path() + "/list",
                    out = "-o" + dir.path() + "/out.wpd";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(program.c_str(), program.c_str(), in.c_str(), list.c_str(), "-U", out.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Records reach the disk before the list is read.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (SizeOf(dir / "out.wpd") <= static_cast<off_t>(before.size()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_GT(SizeOf(dir / "out.wpd"), static_cast<off_t>(before.size()));
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(writer);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(wptest::ReadFile(dir / "out.wpd"), before);
}

}  // namespace
