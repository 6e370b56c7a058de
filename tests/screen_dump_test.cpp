// Writing the screen to a file: a replacing dump never truncates the old
// file first, a named pipe nobody reads fails at once, a full device is a
// write failure.
#include "viewer/shell/screen_dump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include "tests/support/file_checks.h"
#include "tests/support/run_program.h"

namespace wp::quorvel {
namespace {

ScreenPage PageSaying(const char32_t* text) {
  ScreenPage page(25, 80);
  ClearPage(page, 0x07);
  int row = 1;
  WriteRow(page, text, row);
  return page;
}

// A replacing dump is a new file renamed over the old one: another name of
// the old file keeps the old text, so a failure part way loses nothing.
TEST(WriteScreenDump, ReplacingWritesANewFileAndAppendingAddsToTheOld) {
  wptest::TempDir dir;
  const std::string dump = dir / "screen.txt";
  wptest::WriteFile(dump, std::string("old text\r\n"));
  ASSERT_EQ(::link(dump.c_str(), (dir / "kept.txt").c_str()), 0);

  EXPECT_EQ(WriteScreenDump(PageSaying(U"first"), dump, /*append=*/false).status,
            DumpResult::Status::kWritten);
  EXPECT_EQ(wptest::ReadText(dump).rfind("first\r\n\r\n", 0), 0u);
  EXPECT_EQ(wptest::ReadText(dir / "kept.txt"), "old text\r\n");

  EXPECT_EQ(WriteScreenDump(PageSaying(U"second"), dump, /*append=*/true).status,
            DumpResult::Status::kWritten);
  const std::string both = wptest::ReadText(dump);
  EXPECT_EQ(both.size(), 2 * 25 * 2 + 5 + 6);  // 50 line ends, "first", "second"
  EXPECT_NE(both.find("\r\nsecond\r\n"), std::string::npos);
  // Nothing is left beside the dump.
  EXPECT_EQ(wptest::ListNames(dir.path()), (std::vector<std::string>{"kept.txt", "screen.txt"}));
}

TEST(WriteScreenDump, FailuresAreReportedWithoutWaiting) {
  wptest::TempDir dir;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string path;
    bool append;
    DumpResult::Status status;
    int error;
  } cases[] = {
      {"a pipe nobody reads, appending", pipe, true, DumpResult::Status::kOpenFailed, ENXIO},
      {"a pipe nobody reads, replacing", pipe, false, DumpResult::Status::kOpenFailed, ENXIO},
      {"a full device, appending", "/dev/full", true, DumpResult::Status::kWriteFailed, ENOSPC},
      {"a full device, replacing", "/dev/full", false, DumpResult::Status::kWriteFailed, ENOSPC},
      {"a folder", dir.path(), false, DumpResult::Status::kOpenFailed, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // On its own thread, so that an open that waits fails the test instead
    // of holding it: a reader then lets the open go on.
    std::promise<DumpResult> done;
    std::future<DumpResult> result = done.get_future();
    std::thread writer(
        [&] { done.set_value(WriteScreenDump(PageSaying(U"x"), c.path, c.append)); });
    const bool in_time = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(in_time) << "the dump waited";
    if (!in_time) {
      wptest::ReadText(pipe);
    }
    writer.join();
    const DumpResult got = result.get();
    EXPECT_EQ(got.status, c.status);
    if (c.error != 0) {
      EXPECT_EQ(got.error, c.error);
    }
  }
}

}  // namespace
}  // namespace wp::quorvel
