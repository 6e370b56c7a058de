// The user's files through hostile runs of the built programs: a run that
// fails, is limited, is killed, is given names through links or loses its
// current folder leaves every file it was given byte for byte as it was (or
// as a completed run should leave it), and no temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/eventually.h"
#include "tests/support/file_checks.h"
#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"

namespace {

using wp::Bytes;
using wptest::TempDir;

Bytes DocWithSummary(std::size_t author_length = 40) {
  wptest::Wp6Builder b;
  b.StandardExtension();
  b.Add(0x23, Bytes(20, 7));
  b.Add(18,
        wptest::SummaryRecord(5, "Author", wptest::SummaryText(std::string(author_length, 'a'))));
  b.Document("Some text of the document.");
  return b.Build();
}

// A file whose index names the same 4000 bytes a hundred times, in packets
// of `type`: each entry lies inside the file, together they hold far more
// than the file.
Bytes OverlappingDoc(std::uint8_t type = 0x55) {
  return wptest::SharedPacketDataDoc(type, 100);
}

// Runs `program` in `dir`, as a user there would.
wptest::RunResult RunIn(const TempDir& dir, const std::string& program,
                        const std::vector<std::string>& args) {
  wptest::RunOptions options;
  options.working_directory = dir.path();
  options.timeout_seconds = 20;
  return wptest::RunProgram(program, args, options);
}

off_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

bool IsFifo(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Names of temporary files the programs make beside their outputs.
std::vector<std::string> Temporaries(const std::string& directory) {
  std::vector<std::string> found;
  for (const std::string& name : wptest::ListNames(directory)) {
    if (name.rfind(".wputils-", 0) == 0) found.push_back(name);
  }
  return found;
}

// A file-size limit for the programs started while the object lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (bytes == 0) return;
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    if (active_) ::setrlimit(RLIMIT_FSIZE, &old_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  bool active_ = false;
};

struct Case {
  const char* name;
  std::function<void(const TempDir&)> setup;  // files beyond doc.wpd and old.mrg
  std::string program;
  std::vector<std::string> args;  // run in the test folder
  int exit_status;
  std::string line;                    // a line of the run (console or standard output)
  std::vector<std::string> unchanged;  // byte for byte as before the run
  std::vector<std::string> absent;     // never made
  rlim_t size_limit = 0;               // bytes a program may write into a file; 0: no limit
  std::function<void(const TempDir&)> check = nullptr;
  bool as_nobody = false;          // run as an ordinary user, for whom a folder of mode 0 is shut
  bool in_removed_folder = false;  // run in a folder removed before the program starts
};

void ManyDocuments(const TempDir& dir) {
  wptest::MakeDirectory(dir / "d");
  for (int i = 0; i < 40; ++i) {
    wptest::WriteFile(dir / wptest::NumberedName("d/doc", i, ".wpd"), DocWithSummary(200));
  }
}

void CutDocument(const TempDir& dir) {
  wptest::MakeDirectory(dir / "d");
  wptest::WriteFile(dir / "d/good.wpd", DocWithSummary());
  Bytes cut = DocWithSummary(6000);
  cut.resize(4000);
  wptest::WriteFile(dir / "d/cut.wpd", cut);
}

// A document far larger than the file-size limit of the cases that set one.
void BigDocument(const TempDir& dir) {
  wptest::Wp6Builder b;
  b.Add(0x23, Bytes(20, 7));
  b.Document(std::string(20000, 'x'));
  wptest::WriteFile(dir / "big.wpd", b.Build());
}

// A summary larger than the merger takes into memory, really in the file
// (a sparse one).
void HugeSummary(const TempDir& dir) {
  wptest::Wp6Builder b;
  wptest::Wp6Packet summary;
  summary.type = 18;
  summary.data = wptest::SummaryRecord(5, "Author", wptest::SummaryText("a"));
  summary.size = 17 << 20;
  b.Add(summary);
  wptest::WriteFile(dir / "huge.wpd", b.Build());
  ASSERT_EQ(::truncate((dir / "huge.wpd").c_str(), 18 << 20), 0);
}

void Overlapping(const TempDir& dir) {
  wptest::WriteFile(dir / "ovl.wpd", OverlappingDoc());
}
// The same in a macro's run packets.
void OverlappingMacro(const TempDir& dir) {
  wptest::WriteFile(dir / "ovl.wcm", OverlappingDoc(0x0A));
}

// dir/x.wpd is a document the user never names; link/.. is sub, where the
// document the user names as sub/x.wpd lives.
void LinkFolder(const TempDir& dir) {
  wptest::MakeDirectory(dir / "sub");
  wptest::MakeDirectory(dir / "sub/deep");
  ASSERT_EQ(::symlink("sub/deep", (dir / "link").c_str()), 0);
  wptest::WriteFile(dir / "x.wpd", DocWithSummary(10));
  wptest::WriteFile(dir / "sub/x.wpd", DocWithSummary(20));
}

// a.wpd is a link to real/a.wpd.
void LinkedDocument(const TempDir& dir) {
  wptest::MakeDirectory(dir / "real");
  wptest::WriteFile(dir / "real/a.wpd", DocWithSummary(30));
  ASSERT_EQ(::symlink("real/a.wpd", (dir / "a.wpd").c_str()), 0);
}

// A tree with a folder nobody but root may enter.
void ShutFolder(const TempDir& dir) {
  wptest::MakeDirectory(dir / "t");
  wptest::MakeDirectory(dir / "t/shut");
  wptest::WriteFile(dir / "t/a.wpd", DocWithSummary());
  wptest::WriteFile(dir / "t/shut/b.wpd", DocWithSummary());
  ASSERT_EQ(::chmod((dir / "t/shut").c_str(), 0), 0);
}

// deep/ holds a chain of folders whose names together pass the longest
// name the system takes in one call, with a document at its bottom. Made
// and removed by descriptor, since no single call reaches its bottom.
constexpr int kDeepLevels = 25;
const std::string kDeepName(200, 'd');

void DeepTree(const TempDir& dir) {
  wptest::MakeDirectory(dir / "deep");
  int at = ::open((dir / "deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(at, 0);
  for (int level = 0; level < kDeepLevels; ++level) {
    ASSERT_EQ(::mkdirat(at, kDeepName.c_str(), 0755), 0);
    const int next = ::openat(at, kDeepName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    at = next;
    ASSERT_GE(at, 0);
  }
  const Bytes doc = DocWithSummary();
  const int file = ::openat(at, "x.wpd", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  EXPECT_EQ(::write(file, doc.data(), doc.size()), static_cast<ssize_t>(doc.size()));
  ::close(file);
  ::close(at);
}

void RemoveDeepTree(const TempDir& dir) {
  std::vector<int> chain{::open((dir / "deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  while (chain.back() >= 0 && static_cast<int>(chain.size()) <= kDeepLevels) {
    chain.push_back(::openat(chain.back(), kDeepName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  if (chain.back() >= 0) {
    ::unlinkat(chain.back(), "x.wpd", 0);
    ::unlinkat(chain.back(), "x.F01", 0);
  }
  for (std::size_t k = chain.size() - 1; k > 0; --k) {
    ::close(chain[k]);
    if (chain[k - 1] >= 0) ::unlinkat(chain[k - 1], kDeepName.c_str(), AT_REMOVEDIR);
  }
  ::close(chain[0]);
}

void Fifo(const TempDir& dir) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
}

// A named pipe with a reader, standing for /dev/null or a terminal: what
// the program writes waits in the pipe until ReadFifo takes it.
int g_fifo_reader = -1;
void FifoWithReader(const TempDir& dir) {
  Fifo(dir);
  g_fifo_reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(g_fifo_reader, 0);
}
Bytes ReadFifo() {
  Bytes got(1 << 16);
  const ssize_t n = ::read(g_fifo_reader, got.data(), got.size());
  ::close(g_fifo_reader);
  got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return got;
}

// A macro that dremlock takes.
Bytes Macro() {
  wptest::Wp6Builder b;
  b.Add(10, Bytes(40, 1));
  b.Add(0x55, Bytes(30, 2));
  b.Document("Application (WP;WPWP;Default)");
  return b.Build();
}

// doc.wpd has a second name, other.wpd; so has mac.wcm, other.wcm.
void HardLinked(const TempDir& dir) {
  wptest::WriteFile(dir / "mac.wcm", Macro());
  ASSERT_EQ(::link((dir / "doc.wpd").c_str(), (dir / "other.wpd").c_str()), 0);
  ASSERT_EQ(::link((dir / "mac.wcm").c_str(), (dir / "other.wcm").c_str()), 0);
}

// t/link leads out of the tree t, to a folder with a document and a macro
// of its own.
void LinkedFolder(const TempDir& dir) {
  wptest::MakeDirectory(dir / "t");
  wptest::MakeDirectory(dir / "outside");
  wptest::WriteFile(dir / "t/a.wpd", DocWithSummary());
  wptest::WriteFile(dir / "t/a.wcm", Macro());
  wptest::WriteFile(dir / "outside/b.wpd", DocWithSummary());
  wptest::WriteFile(dir / "outside/b.wcm", Macro());
  ASSERT_EQ(::symlink("../outside", (dir / "t/link").c_str()), 0);
}

// out.wpd is a link to made/new.wpd, which does not exist yet.
void DanglingOutputLink(const TempDir& dir) {
  wptest::WriteFile(dir / "mac.wcm", Macro());
  wptest::MakeDirectory(dir / "made");
  ASSERT_EQ(::symlink("made/new.wpd", (dir / "out.wpd").c_str()), 0);
}

void OutputMadeThroughLink(const TempDir& dir) {
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "out.wpd").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  const Bytes made = wptest::ReadFile(dir / "made/new.wpd");
  EXPECT_FALSE(made.empty());
}

// d holds a document and a macro that may be rewritten, and one of each
// that may only be read.
void ReadOnlyFiles(const TempDir& dir) {
  wptest::MakeDirectory(dir / "d");
  wptest::WriteFile(dir / "d/a.wpd", DocWithSummary());
  wptest::WriteFile(dir / "d/ro.wpd", DocWithSummary());
  wptest::WriteFile(dir / "d/a.wcm", Macro());
  wptest::WriteFile(dir / "d/ro.wcm", Macro());
  ASSERT_EQ(::chmod((dir / "d/ro.wpd").c_str(), 0444), 0);
  ASSERT_EQ(::chmod((dir / "d/ro.wcm").c_str(), 0444), 0);
}

// Checks that the run rewrote `name` (it went on past the file it left).
std::function<void(const TempDir&)> Rewritten(const std::string& name, const Bytes& before) {
  return [name, before](const TempDir& dir) { EXPECT_NE(wptest::ReadFile(dir / name), before); };
}

const std::string kEfbigLine = std::string(": ") + std::strerror(EFBIG);

const Case kCases[] = {
    {"GarnelotListThatNeverEnds",
     nullptr,
     "garnelot",
     {"doc.wpd", "@/dev/zero", "-oold.mrg"},
     1,
     "Insufficient memory",
     {"old.mrg"},
     {}},
    {"GarnelotUpdateWithListThatNeverEnds",
     nullptr,
     "garnelot",
     {"doc.wpd", "@/dev/zero", "-U", "-oold.mrg"},
     1,
     "Insufficient memory",
     {"old.mrg"},
     {}},
    {"GarnelotConfigurationThatNeverEnds",
     nullptr,
     "garnelot",
     {"doc.wpd", "-oold.mrg", "-g/dev/zero"},
     1,
     "Insufficient memory",
     {"old.mrg"},
     {}},
    {"GarnelotSummaryBeyondMemoryBudget",
     HugeSummary,
     "garnelot",
     {"huge.wpd", "-oold.mrg"},
     1,
     "Insufficient memory",
     {"old.mrg"},
     {}},
    {"GarnelotUpdateSummaryBeyondMemoryBudget",
     HugeSummary,
     "garnelot",
     {"doc.wpd", "huge.wpd", "-U", "-oold.mrg"},
     1,
     "Insufficient memory",
     {"old.mrg"},
     {}},
    {"GarnelotUpdatePastFileSizeLimit",
     ManyDocuments,
     "garnelot",
     {"d/*.wpd", "-U", "-oold.mrg"},
     EFBIG,
     "old.mrg" + kEfbigLine,
     {"old.mrg", "d/doc0.wpd"},
     {},
     4096},
    {"GarnelotNewFilePastFileSizeLimit",
     ManyDocuments,
     "garnelot",
     {"d/*.wpd", "-oold.mrg"},
     EFBIG,
     "old.mrg" + kEfbigLine,
     {"old.mrg", "d/doc0.wpd"},
     {},
     4096},
    {"GarnelotDamagedInputIsItsOwnLine",
     CutDocument,
     "garnelot",
     {"d/*.*", "-oold.mrg"},
     1,
     "d/cut.wpd: ",
     {"d/cut.wpd", "d/good.wpd"},
     {},
     0,
     [](const TempDir& dir) {
       // The run went on: the good document's record replaced the old file.
       const auto r = RunIn(dir, "garnelot", {"d/good.wpd", "-onew.mrg"});
       ASSERT_EQ(r.exit_status, 0);
       EXPECT_EQ(wptest::ReadFile(dir / "old.mrg"), wptest::ReadFile(dir / "new.mrg"));
     }},
    {"GarnelotOutputPipeNobodyReads",
     Fifo,
     "garnelot",
     {"doc.wpd", "-ofifo"},
     1,
     "Unable to create output file",
     {},
     {},
     0,
     [](const TempDir& dir) { EXPECT_TRUE(IsFifo(dir / "fifo")); }},
    {"TolpanPastFileSizeLimit",
     BigDocument,
     "tolpan",
     {"big.wpd", "out.wpd"},
     EFBIG,
     "out.wpd" + kEfbigLine,
     {"big.wpd"},
     {"out.wpd"},
     4096},
    {"TolpanInPlacePastFileSizeLimit",
     BigDocument,
     "tolpan",
     {"big.wpd", "-K"},
     EFBIG,
     "big.wpd" + kEfbigLine,
     {"big.wpd"},
     {},
     4096},
    {"VeltrakPastFileSizeLimit",
     BigDocument,
     "veltrak",
     {"big.wpd", "out.wpd", "-FE"},
     EFBIG,
     "out.wpd" + kEfbigLine,
     {"big.wpd"},
     {"out.wpd"},
     4096},
    {"TolpanOverlappingPackets",
     Overlapping,
     "tolpan",
     {"ovl.wpd", "out.wpd"},
     1,
     "ovl.wpd: damaged file, its packets hold more than the whole file",
     {"ovl.wpd"},
     {"out.wpd"}},
    {"TolpanInPlaceOverlappingPackets",
     Overlapping,
     "tolpan",
     {"ovl.wpd"},
     1,
     "ovl.wpd: damaged file, ",
     {"ovl.wpd"},
     {"ovl.F01"}},
    {"DremlockOverlappingPackets",
     OverlappingMacro,
     "dremlock",
     {"ovl.wcm", "out.wcm"},
     1,
     "ovl.wcm: damaged file, ",
     {"ovl.wcm"},
     {"out.wcm"}},
    // A damaged file among others is a line of its own; the run goes on.
    {"TolpanDamagedAmongOthers",
     CutDocument,
     "tolpan",
     {"d/*.wpd", "-K"},
     1,
     "d/cut.wpd: damaged file, ",
     {"d/cut.wpd"},
     {"d/cut.F01"},
     0,
     Rewritten("d/good.wpd", DocWithSummary())},
    {"TolpanHardLinkedInPlace",
     HardLinked,
     "tolpan",
     {"doc.wpd", "-U"},
     1,
     "doc.wpd has other hard links; left as it is",
     {"doc.wpd", "other.wpd"},
     {"doc.F01"}},
    {"DremlockHardLinkedInPlace",
     HardLinked,
     "dremlock",
     {"*.wcm", "-U"},
     1,
     "mac.wcm has other hard links; left as it is",
     {"mac.wcm", "other.wcm"},
     {"mac.M01", "other.M01"}},
    {"TolpanTreeLeavesLinkedFolder",
     LinkedFolder,
     "tolpan",
     {"t/*.wpd", "-EK"},
     0,
     "DONE",
     {"outside/b.wpd"},
     {},
     0,
     Rewritten("t/a.wpd", DocWithSummary())},
    {"DremlockTreeLeavesLinkedFolder",
     LinkedFolder,
     "dremlock",
     {"t/*.wcm", "-EK"},
     0,
     "DONE",
     {"outside/b.wcm"},
     {},
     0,
     Rewritten("t/a.wcm", Macro())},
    {"TolpanOutputDanglingLink",
     DanglingOutputLink,
     "tolpan",
     {"doc.wpd", "out.wpd"},
     0,
     "DONE",
     {"doc.wpd"},
     {},
     0,
     OutputMadeThroughLink},
    {"DremlockOutputDanglingLink",
     DanglingOutputLink,
     "dremlock",
     {"mac.wcm", "out.wpd"},
     0,
     "DONE",
     {"mac.wcm"},
     {},
     0,
     OutputMadeThroughLink},
    {"VeltrakOutputDanglingLink",
     DanglingOutputLink,
     "veltrak",
     {"doc.wpd", "out.wpd", "-FE"},
     0,
     "DONE",
     {"doc.wpd"},
     {},
     0,
     OutputMadeThroughLink},
    {"GarnelotOutputDanglingLink",
     DanglingOutputLink,
     "garnelot",
     {"doc.wpd", "-oout.wpd"},
     0,
     "Added 1 summaries to ",
     {"doc.wpd"},
     {},
     0,
     OutputMadeThroughLink},
    {"TolpanWildcardReadOnly",
     ReadOnlyFiles,
     "tolpan",
     {"d/*.wpd", "-K"},
     1,
     "d/ro.wpd is read-only; left as it is",
     {"d/ro.wpd"},
     {"d/ro.F01"},
     0,
     Rewritten("d/a.wpd", DocWithSummary())},
    {"DremlockWildcardReadOnly",
     ReadOnlyFiles,
     "dremlock",
     {"d/*.wcm", "-K"},
     1,
     "d/ro.wcm is read-only; left as it is",
     {"d/ro.wcm"},
     {"d/ro.M01"},
     0,
     Rewritten("d/a.wcm", Macro())},
    {"VeltrakOverlappingPackets",
     Overlapping,
     "veltrak",
     {"ovl.wpd", "out.wpd", "-FE"},
     1,
     "",
     {"ovl.wpd"},
     {"out.wpd"}},
    {"TolpanOutputPipeNobodyReads",
     Fifo,
     "tolpan",
     {"doc.wpd", "fifo"},
     1,
     "Cannot create output file for ",
     {"doc.wpd"},
     {},
     0,
     [](const TempDir& dir) { EXPECT_TRUE(IsFifo(dir / "fifo")); }},
    {"TolpanOutputPipeWithReader",
     FifoWithReader,
     "tolpan",
     {"doc.wpd", "fifo"},
     0,
     "DONE",
     {"doc.wpd"},
     {},
     0,
     [](const TempDir& dir) {
       // Written into, not replaced by a regular file.
       EXPECT_TRUE(IsFifo(dir / "fifo"));
       const Bytes got = ReadFifo();
       ASSERT_GE(got.size(), 4u);
       EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), (Bytes{0xFF, 'W', 'P', 'C'}));
     }},
    {"VeltrakDotDotAfterLink",
     LinkFolder,
     "veltrak",
     {"link/../x.wpd", "sub/x.wpd", "-FE"},
     1,
     "Input and output filenames must be different",
     {"x.wpd", "sub/x.wpd"},
     {}},
    {"TolpanDotDotAfterLink",
     LinkFolder,
     "tolpan",
     {"link/../x.wpd", "-K"},
     0,
     "DONE",
     {"x.wpd"},
     {},
     0,
     [](const TempDir& dir) {
       // The document the name reaches was stripped, not the one beside the link.
       EXPECT_NE(wptest::ReadFile(dir / "sub/x.wpd"), DocWithSummary(20));
     }},
    {"TolpanInPlaceThroughLink",
     LinkedDocument,
     "tolpan",
     {"a.wpd"},
     0,
     "DONE",
     {},
     {"a.F01"},
     0,
     [](const TempDir& dir) {
       // The target was rewritten with its backup beside it; the link stays.
       struct stat st {};
       ASSERT_EQ(::lstat((dir / "a.wpd").c_str(), &st), 0);
       EXPECT_TRUE(S_ISLNK(st.st_mode));
       EXPECT_EQ(wptest::ReadFile(dir / "real/a.F01"), DocWithSummary(30));
       EXPECT_NE(wptest::ReadFile(dir / "real/a.wpd"), DocWithSummary(30));
     }},
    {"KestrandTreeWithShutFolder",
     ShutFolder,
     "kestrand",
     {"t/*.*", "-E"},
     1,
     "Cannot enter folder ",
     {"t/a.wpd"},
     {},
     0,
     nullptr,
     true},
    {"GarnelotTreeWithShutFolder",
     ShutFolder,
     "garnelot",
     {"t/*.*", "-E", "-onew.mrg"},
     1,
     "Cannot enter folder ",
     {"t/a.wpd", "old.mrg"},
     {},
     0,
     nullptr,
     true},
    // The depth of a tree does not matter: the document at its bottom is found.
    {"KestrandTreeDeeperThanPathLimit",
     DeepTree,
     "kestrand",
     {"deep/*.*", "-E"},
     0,
     kDeepName + "/x.wpd\n Prefix",
     {},
     {},
     0,
     RemoveDeepTree},
    {"GarnelotTreeDeeperThanPathLimit",
     DeepTree,
     "garnelot",
     {"deep/*.*", "-E", "-onew.mrg"},
     0,
     "Added 1 summaries to ",
     {"old.mrg"},
     {},
     0,
     RemoveDeepTree},
    {"TolpanTreeDeeperThanPathLimit",
     DeepTree,
     "tolpan",
     {"deep/*.*", "-E"},
     0,
     kDeepName + "/x.wpd saved as ",
     {},
     {},
     0,
     RemoveDeepTree},
    {"TolpanInRemovedFolder",
     nullptr,
     "tolpan",
     {"doc.wpd", "-K"},
     1,
     "Cannot find the current folder",
     {"doc.wpd"},
     {},
     0,
     nullptr,
     false,
     true},
    {"GarnelotInRemovedFolder",
     nullptr,
     "garnelot",
     {"doc.wpd", "-oold.mrg"},
     1,
     "Cannot find the current folder",
     {"old.mrg"},
     {},
     0,
     [](const TempDir&) { EXPECT_EQ(SizeOf("/old.mrg"), -1); },
     false,
     true},
    {"QuorvelInRemovedFolder",
     nullptr,
     "quorvel",
     {"doc.wpd"},
     1,
     "Cannot find the current folder",
     {"doc.wpd"},
     {},
     0,
     nullptr,
     false,
     true},
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class NothingLost : public testing::TestWithParam<Case> {};

TEST_P(NothingLost, UserFilesStayAsTheRunShouldLeaveThem) {
  const Case& c = GetParam();
  TempDir dir;
  wptest::WriteFile(dir / "doc.wpd", DocWithSummary());
  ASSERT_EQ(RunIn(dir, "garnelot", {"doc.wpd", "-oold.mrg"}).exit_status, 0);
  if (c.setup) c.setup(dir);
  std::map<std::string, Bytes> before;
  for (const std::string& name : c.unchanged) before[name] = wptest::ReadFile(dir / name);

  wptest::RunOptions options;
  options.working_directory = dir.path();
  options.timeout_seconds = 20;
  if (c.as_nobody && ::geteuid() == 0) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    options.user_id = options.group_id = 65534;
  }
  wptest::RunResult r;
  {
    FileSizeLimit limit(c.size_limit);
    if (c.in_removed_folder) {
      // The program starts in a folder that no longer exists.
      const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(here, 0);
      wptest::MakeDirectory(dir / "gone");
      ASSERT_EQ(::chdir((dir / "gone").c_str()), 0);
      ASSERT_EQ(::rmdir((dir / "gone").c_str()), 0);
      options.working_directory.clear();
      r = wptest::RunProgram(c.program, c.args, options);
      ASSERT_EQ(::fchdir(here), 0);
      ::close(here);
    } else {
      r = wptest::RunProgram(c.program, c.args, options);
    }
  }
  EXPECT_EQ(r.exit_status, c.exit_status) << r.console << r.out;
  EXPECT_NE((r.console + r.out).find(c.line), std::string::npos) << r.console << r.out;
  for (const auto& [name, bytes] : before) {
    EXPECT_EQ(wptest::ReadFile(dir / name), bytes) << name;
  }
  for (const std::string& name : c.absent) EXPECT_EQ(SizeOf(dir / name), -1) << name;
  EXPECT_TRUE(Temporaries(dir.path()).empty());
  if (c.check) c.check(dir);
  ::chmod((dir / "t/shut").c_str(), 0755);  // a shut folder opened again, for its removal
}

INSTANTIATE_TEST_SUITE_P(Cases, NothingLost, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// Killed outright (no handler runs) while the records of an update are
// being written: the merge file is the old one, byte for byte.
TEST(NothingLostKilled, UpdateKilledWhileWritingRecords) {
  TempDir dir;
  for (int i = 100; i < 300; ++i) {
    wptest::WriteFile(dir / wptest::NumberedName("d", i, ".wpd"), DocWithSummary());
  }
  ASSERT_EQ(RunIn(dir, "garnelot", {"d100.wpd", "-oout.mrg"}).exit_status, 0);
  const Bytes before = wptest::ReadFile(dir / "out.mrg");

  // The list file is a named pipe that gives one line and then nothing
  // until the run is killed.
  ASSERT_EQ(::mkfifo((dir / "list").c_str(), 0600), 0);
  const int writer = ::open((dir / "list").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string line = dir / "d1*.wpd\n";
  ASSERT_EQ(::write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  const pid_t pid = wptest::StartDetached(
      "garnelot", {dir / "d2*.wpd", "@" + dir / "list", "-U", "-o" + dir / "out.mrg"});
  ASSERT_GE(pid, 0);
  // Records reach the new file beside the merge file.
  const auto new_size = [&dir] {
    const std::vector<std::string> found = Temporaries(dir.path());
    return found.empty() ? off_t{-1} : SizeOf(dir / found.front());
  };
  EXPECT_TRUE(wptest::Eventually([&] { return new_size() > static_cast<off_t>(before.size()); },
                                 std::chrono::seconds(30)));
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(writer);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(wptest::ReadFile(dir / "out.mrg"), before);
}

}  // namespace
