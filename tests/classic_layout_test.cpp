// quorvel's printed pages of every corpus file, in the classic layout,
// stay byte for byte what they were when the layout of the screen pages
// was first taken apart from the reading of the codes: each file is
// printed at three line widths, with and without headers, footers,
// watermarks and comments, rewrapped and not, and the standard output and
// exit status of each run are compared with the digest recorded here.
// Summary pages show the file's last-write date, so each file is printed
// from a copy dated 2000-01-01 00:00 UTC.
//
// To record the table again (only when the classic pages change on
// purpose), run the test with WPUTILS_PRINT_LAYOUT_DIGESTS set: it prints
// the rows of kRecorded instead of comparing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/run_program.h"

namespace {

using wptest::RunOptions;
using wptest::RunProgram;
using wptest::RunResult;

// Arguments every run is given before its settings: what selects the
// classic layout.
const std::vector<std::string> kLayoutArguments = {"--classic"};

constexpr std::array<int, 3> kWidths = {40, 75, 254};
constexpr std::size_t kSettings = kWidths.size() * 2 * 2;

// The settings of run `k`, 0 <= k < kSettings: the width varies slowest,
// then -X (off, on), then rewrapping (on, off).
std::vector<std::string> SettingsArguments(std::size_t k) {
  std::vector<std::string> args = kLayoutArguments;
  args.push_back("-W" + std::to_string(kWidths[k / 4]));
  if ((k / 2) % 2 == 1) args.push_back("-XY");
  if (k % 2 == 1) args.push_back("-RN");
  return args;
}

std::string SettingsText(std::size_t k) {
  std::string text;
  for (const std::string& arg : SettingsArguments(k)) text += " " + arg;
  return text;
}

// 64-bit FNV-1a of the output, then of the exit status (as one byte,
// 0xFF when the program did not exit normally).
std::uint64_t Digest(const RunResult& r) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto add = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  };
  for (const char c : r.out) add(static_cast<unsigned char>(c));
  add(static_cast<unsigned char>(r.exit_status & 0xFF));
  return hash;
}

// The last-write time of the copies printed: 2000-01-01 00:00:00 UTC.
constexpr std::time_t kCopyTime = 946684800;

// A copy of corpus file `name` in `directory`, dated kCopyTime.
std::string DatedCopy(const wptest::TempDir& directory, const std::string& name) {
  const std::string copy = directory / name;
  wptest::WriteFile(copy, wptest::ReadFile(wptest::CorpusPath(name)));
  const struct timespec times[2] = {{kCopyTime, 0}, {kCopyTime, 0}};
  EXPECT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0) << copy;
  return copy;
}

struct Recorded {
  const char* name;
  std::array<std::uint64_t, kSettings> digests;
};

// clang-format off
constexpr Recorded kRecorded[] = {
#include "tests/classic_layout_digests.inc"
};
// clang-format on

// A row is shown by its file's name in the names of the tests.
void PrintTo(const Recorded& recorded, std::ostream* out) {
  *out << recorded.name;
}

class ClassicLayout : public testing::TestWithParam<Recorded> {};

TEST_P(ClassicLayout, PagesAsRecorded) {
  const Recorded& recorded = GetParam();
  WPTEST_NEEDS_CORPUS(recorded.name);
  const bool print = std::getenv("WPUTILS_PRINT_LAYOUT_DIGESTS") != nullptr;
  // A working directory without a configuration file, which would change
  // the settings; the copy printed is there too.
  const wptest::TempDir directory;
  const std::string copy = DatedCopy(directory, recorded.name);
  RunOptions options;
  options.working_directory = directory.path();
  options.environment = {"TZ=UTC"};
  options.timeout_seconds = 30;
  std::array<std::uint64_t, kSettings> got{};
  for (std::size_t k = 0; k < kSettings; ++k) {
    std::vector<std::string> args = SettingsArguments(k);
    args.push_back(copy);
    const RunResult r = RunProgram("quorvel", args, options);
    got[k] = Digest(r);
    if (!print) {
      EXPECT_EQ(got[k], recorded.digests[k])
          << recorded.name << " printed with" << SettingsText(k) << " (exit status "
          << r.exit_status << ", " << r.out.size() << " bytes) differs from its recorded pages";
    }
  }
  if (print) {
    std::printf("    {\"%s\",\n     {", recorded.name);
    for (std::size_t k = 0; k < kSettings; ++k) {
      std::printf("0x%016" PRIx64 "ULL%s", got[k],
                  k + 1 == kSettings ? "}},\n" : (k % 3 == 2 ? ",\n      " : ", "));
    }
  }
}

std::string CaseName(const testing::TestParamInfo<Recorded>& info) {
  std::string name;
  for (const char* c = info.param.name; *c != '\0'; ++c) {
    const bool keep =
        (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    name.push_back(keep ? *c : '_');
  }
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(CorpusFiles, ClassicLayout, testing::ValuesIn(kRecorded), CaseName);

// Every file of the corpus has its row in the table, so that a file added
// to the corpus is not left unguarded.
TEST(ClassicLayoutTable, CoversTheCorpus) {
  WPTEST_NEEDS_CORPUS();
  std::vector<std::string> missing;
  for (const auto& row : wptest::ReadCorpusManifest()) {
    if (row.empty()) continue;
    bool found = false;
    for (const Recorded& recorded : kRecorded) found = found || row[0] == recorded.name;
    if (!found) missing.push_back(row[0]);
  }
  EXPECT_TRUE(missing.empty()) << "no recorded pages for " << testing::PrintToString(missing);
}

}  // namespace
