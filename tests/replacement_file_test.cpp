// The one piece that writes a file beside its final name and renames it
// into place: what the name holds after a commit, after a failure and after
// a signal, and which names take no new file.
#include "runtime/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/file_checks.h"
#include "tests/support/run_program.h"

namespace {

using wptest::ListNames;
using wptest::ReadText;
using wptest::TempDir;

// Drives wp::ReplacementFile through Create, writing and Commit in a fresh temporary folder, then
// reads the folder back to see what the name holds and whether a temporary file is left. The text
// goes through out.file(), so a successful Create has to come first. Where the cleanup of an
// abandoned or finished object matters, it lives in an inner block, so that its destructor has run
// before the folder is listed. Options handed to Create swap in a test flush, follow links or
// write into a pipe.
bool Write(wp::ReplacementFile& out, const std::string& text) {
  return out.file().Write(
      wp::ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(ReplacementFile, CommitPutsTheFileInPlaceWithTheOldMode) {
  const struct {
    const char* what;
    bool existing;
    const char* backup;  // "" for none
    // The complete listing expected afterwards, so a leftover temporary file fails the case as
    // surely as a missing backup.
    std::vector<std::string> names;
  } cases[] = {
      {"new name", false, "", {"doc"}},
      {"replaced", true, "", {"doc"}},
      {"replaced, the old file kept as the backup", true, "doc.F01", {"doc", "doc.F01"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The mode is set explicitly so that it does not depend on the umask; 0640 differs from the
    // 0644 that the usual umask of 022 would give a new file.
    if (c.existing) {
      wptest::WriteFile(dir / "doc", std::string("old"));
      ::chmod((dir / "doc").c_str(), 0640);
    }
    {
      wp::ReplacementFile out;
      ASSERT_TRUE(out.Create(dir / "doc"));
      ASSERT_TRUE(Write(out, "new text"));
      // Nothing under the name changes before the commit.
      EXPECT_EQ(ReadText(dir / "doc"), c.existing ? "old" : "");
      // No backup is asked for with an empty string, which is kept apart from the folder path
      // because a joined name would not be empty.
      const std::string backup = *c.backup != '\0' ? dir / c.backup : std::string();
      ASSERT_TRUE(out.Commit(backup).ok());
    }
    EXPECT_EQ(ReadText(dir / "doc"), "new text");
    if (c.existing) {
      EXPECT_EQ(wptest::PermissionBits(dir / "doc"), 0640);
    }
    if (*c.backup != '\0') {
      EXPECT_EQ(ReadText(dir / c.backup), "old");
    }
    EXPECT_EQ(ListNames(dir.path()), c.names);
  }
}

// A file is flushed to the disk before it replaces another, and only then:
// a new name takes its file at the speed of a copy.
TEST(ReplacementFile, FlushedOnlyWhenItReplacesAFile) {
  // kFileAfterCreate has the name free at Create and taken at Commit. It still expects one flush,
  // so whether a file is being replaced must be judged at the commit, not remembered from Create.
  enum class Before { kNothing, kFile, kFileAfterCreate };
  const struct {
    const char* what;
    Before before;
    const char* backup;  // "" for none
    int flushes;
  } cases[] = {
      {"new output", Before::kNothing, "", 0},
      {"existing output", Before::kFile, "", 1},
      {"in place, the old file kept as the backup", Before::kFile, "doc.F01", 1},
      {"a file takes the new name while the output is written", Before::kFileAfterCreate, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.before == Before::kFile) wptest::WriteFile(dir / "doc", std::string("old"));
    int flushes = 0;
    // Stays true when the hook never runs, so for the new output only the count of 0 tells
    // anything.
    bool flushed_before_rename = true;
    wp::ReplacementOptions options;
    // The hook counts and then does the real flush. It holds references to flushes and
    // flushed_before_rename, which are declared before the object that may call it and so outlive
    // it.
    options.sync_file = [&](wp::File& file) {
      ++flushes;
      // Still under its temporary name: the flush comes before the rename.
      flushed_before_rename = flushed_before_rename && ReadText(dir / "doc") != "new text";
      return file.Sync();
    };
    wp::ReplacementFile out;
    ASSERT_TRUE(out.Create(dir / "doc", options));
    ASSERT_TRUE(Write(out, "new text"));
    if (c.before == Before::kFileAfterCreate) wptest::WriteFile(dir / "doc", std::string("old"));
    const std::string backup = *c.backup != '\0' ? dir / c.backup : std::string();
    ASSERT_TRUE(out.Commit(backup).ok());
    EXPECT_EQ(flushes, c.flushes);
    EXPECT_TRUE(flushed_before_rename);
    EXPECT_EQ(ReadText(dir / "doc"), "new text");
    if (*c.backup != '\0') {
      EXPECT_EQ(ReadText(dir / c.backup), "old");
    }
  }
}

// A flush that fails stops the commit before the rename: the name keeps
// the old file and the temporary one goes.
TEST(ReplacementFile, FailedFlushLeavesTheOldFile) {
  TempDir dir;
  wptest::WriteFile(dir / "doc", std::string("old"));
  wp::ReplacementOptions options;
  // The hook reports failure as a system call would, by false and errno; Commit has to carry that
  // EIO into its Status.
  options.sync_file = [](wp::File&) {
    errno = EIO;
    return false;
  };
  {
    wp::ReplacementFile out;
    ASSERT_TRUE(out.Create(dir / "doc", options));
    ASSERT_TRUE(Write(out, "new text"));
    const wp::Status committed = out.Commit();
    ASSERT_FALSE(committed.ok());
    EXPECT_EQ(committed.failure().error_number, EIO);
    // The failure names the final file, not the temporary one that was being flushed.
    EXPECT_EQ(committed.failure().file, dir / "doc");
  }
  EXPECT_EQ(ReadText(dir / "doc"), "old");
  EXPECT_EQ(ListNames(dir.path()), std::vector<std::string>{"doc"});
}

// Neither Commit nor Discard is called here: leaving the block is the only thing that can remove
// the temporary file.
TEST(ReplacementFile, UnfinishedFileLeavesNothingBehind) {
  TempDir dir;
  wptest::WriteFile(dir / "doc", std::string("old"));
  {
    wp::ReplacementFile out;
    ASSERT_TRUE(out.Create(dir / "doc"));
    ASSERT_TRUE(Write(out, "half"));
    EXPECT_EQ(ListNames(dir.path()).size(), 2u);  // the temporary file beside it
  }
  EXPECT_EQ(ReadText(dir / "doc"), "old");
  EXPECT_EQ(ListNames(dir.path()), std::vector<std::string>{"doc"});
}

TEST(ReplacementFile, TakenBackupNameLeavesEverythingAsItWas) {
  TempDir dir;
  wptest::WriteFile(dir / "doc", std::string("old"));
  wp::ReplacementFile out;
  ASSERT_TRUE(out.Create(dir / "doc"));
  ASSERT_TRUE(Write(out, "new"));
  // The backup name is taken meanwhile: nothing may be replaced.
  wptest::WriteFile(dir / "doc.F01", std::string("someone else's"));
  // The backup name was free at Create, so the clash can only be found here. Commit must refuse
  // with EEXIST rather than overwrite a file it did not make.
  const wp::Status committed = out.Commit(dir / "doc.F01");
  ASSERT_FALSE(committed.ok());
  // The failure is reported against the file being replaced, although the name in the way is
  // doc.F01.
  EXPECT_EQ(committed.failure().file, dir / "doc");
  EXPECT_EQ(committed.failure().error_number, EEXIST);
  // The object is still alive when the folder is listed below, so the temporary file is dropped
  // explicitly instead of by the destructor.
  out.Discard();
  EXPECT_EQ(ReadText(dir / "doc"), "old");
  EXPECT_EQ(ReadText(dir / "doc.F01"), "someone else's");
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{"doc", "doc.F01"}));
}

TEST(ReplacementFile, NamesThatTakeNoNewFile) {
  TempDir dir;
  wptest::MakeDirectory(dir / "folder");
  // In order: an empty name, an existing folder, the same with a slash, a new name ending in a
  // slash, and a file whose parent folder does not exist.
  for (const std::string& name :
       {std::string(), dir / "folder", dir / "folder/", dir / "new/", dir / "missing/doc"}) {
    SCOPED_TRACE(name);
    wp::ReplacementFile out;
    EXPECT_FALSE(out.Create(name));
  }
  // A refused Create leaves no temporary file and does not make the missing folder either.
  EXPECT_EQ(ListNames(dir.path()), std::vector<std::string>{"folder"});
}

TEST(ReplacementFile, LinkFollowedOnRequest) {
  for (const bool follow : {false, true}) {
    SCOPED_TRACE(follow);
    TempDir dir;
    wptest::WriteFile(dir / "target", std::string("old"));
    // The link text is relative, so it resolves against the folder of the link, not the working
    // directory of the test.
    ASSERT_EQ(::symlink("target", (dir / "link").c_str()), 0);
    wp::ReplacementOptions options;
    options.follow_link = follow;
    wp::ReplacementFile out;
    ASSERT_TRUE(out.Create(dir / "link", options));
    ASSERT_TRUE(Write(out, "new"));
    ASSERT_TRUE(out.Commit().ok());
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), follow);
    EXPECT_EQ(ReadText(dir / "target"), follow ? "new" : "old");
    // Reads "new" both ways: through the link into the rewritten target, or from the regular file
    // that took the place of the link. The two checks above tell these apart.
    EXPECT_EQ(ReadText(dir / "link"), "new");
  }
}

TEST(ReplacementFile, NamedPipeWrittenIntoOnRequest) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // A reader at the other end, and room in the pipe for the text.
  const int reader = ::open((dir / "pipe").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  wp::ReplacementOptions options;
  options.write_into_special = true;
  {
    wp::ReplacementFile out;
    ASSERT_TRUE(out.Create(dir / "pipe", options));
    ASSERT_TRUE(Write(out, "through"));
    ASSERT_TRUE(out.Commit().ok());
  }
  char got[16] = {};
  // "through" is 7 bytes; the 16 zeroed bytes of the buffer leave a terminator after it for the
  // string comparison below.
  EXPECT_EQ(::read(reader, got, sizeof got), 7);
  EXPECT_EQ(std::string(got), "through");
  ::close(reader);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // The text went straight into the pipe, so nothing else was left beside it and the pipe was not
  // replaced by a regular file.
  EXPECT_EQ(ListNames(dir.path()), std::vector<std::string>{"pipe"});
}

TEST(ReplacementFile, SignalRemovesTheTemporaryFile) {
  TempDir dir;
  wptest::WriteFile(dir / "doc", std::string("old"));
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child makes no test assertions. If a step fails it falls through to _exit(1), which the
  // parent sees as a normal exit and reports.
  if (pid == 0) {
    wp::ReplacementFile out;
    if (out.Create(dir / "doc") && Write(out, "half")) ::raise(SIGTERM);
    ::_exit(1);  // not reached when the signal ends the process
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The process must still die of SIGTERM: removing the file may not swallow the signal. No
  // destructor runs on that path, so the removal has to come from the handling of the signal.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(ReadText(dir / "doc"), "old");
  EXPECT_EQ(ListNames(dir.path()), std::vector<std::string>{"doc"});
}

}  // namespace
