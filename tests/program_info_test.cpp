// The start every batch tool shares, run inside the test program: a start
// that cannot go on gives its failure back to the caller instead of ending
// the process, and a --help or --version request is answered before the
// current folder is looked for.
#include "runtime/program_info.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/file_checks.h"
#include "tests/support/run_program.h"

namespace {

constexpr std::string_view kUsage[] = {"Usage: Kestrand Infile [-E]"};

// Runs `body` with the current folder a folder that has been removed, then
// returns to the folder the test started in.
template <typename Body>
void InRemovedFolder(const wptest::TempDir& dir, Body body) {
  const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(here, 0);
  wptest::MakeDirectory(dir / "gone");
  ASSERT_EQ(::chdir((dir / "gone").c_str()), 0);
  ASSERT_EQ(::rmdir((dir / "gone").c_str()), 0);
  body();
  ASSERT_EQ(::fchdir(here), 0);
  ::close(here);
}

TEST(StartBatchTool, Table) {
  const std::string banner = wptest::BannerText("Kestrand -- Version 1.0", "1993");
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool removed_folder;
    const char* failure;             // the failure's line starts so; nullptr: no failure
    std::optional<int> exit_status;  // when the start ends the program with a status
    std::string out;                 // standard output
  } cases[] = {
      {"goes on", {"doc.wpd"}, false, nullptr, std::nullopt, banner},
      {"folder gone", {"doc.wpd"}, true, "Cannot find the current folder: ", std::nullopt, banner},
      {"version in a folder gone",
       {"doc.wpd", "--version"},
       true,
       nullptr,
       0,
       wp::VersionLine("kestrand")},
      {"help in a folder gone", {"--help"}, true, nullptr, 0, "Usage: Kestrand Infile [-E]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wptest::TempDir dir;
    std::optional<wp::Result<std::optional<int>>> started;
    const auto start = [&] {
      testing::internal::CaptureStdout();
      started.emplace(
          wp::StartBatchTool(c.args, "kestrand", kUsage, "Kestrand -- Version 1.0", "1993"));
      EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    };
    if (c.removed_folder) {
      InRemovedFolder(dir, start);
    } else {
      start();
    }
    ASSERT_TRUE(started.has_value());
    if (c.failure != nullptr) {
      ASSERT_FALSE(started->ok());
      EXPECT_EQ(started->failure().message.rfind(c.failure, 0), 0u) << started->failure().message;
      EXPECT_EQ(started->failure().exit_status, 1);
    } else {
      ASSERT_TRUE(started->ok()) << started->failure().message;
      EXPECT_EQ(**started, c.exit_status);
    }
  }
}

}  // namespace
