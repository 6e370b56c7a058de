// What the pick list offers in a folder, and where moving between folders
// leads.
#include "viewer/shell/pick_list.h"

#include <gtest/gtest.h>

#include "tests/support/run_program.h"

namespace wp::quorvel {
namespace {

std::vector<std::string> Shown(const PickFolder& folder) {
  std::vector<std::string> out;
  for (const PickEntry& entry : folder.entries) out.push_back(entry.name + (entry.folder ? "/" : ""));
  return out;
}

TEST(PickFolder, FoldersFirstThenMatchingFiles) {
  wptest::TempDir dir;
  for (const char* folder : {"zeta", "Alpha", ".git"}) wptest::MakeDirectory(dir / folder);
  for (const char* file : {"b.wpd", "A.WPD", "c.txt", ".hidden.wpd", "noext"}) {
    wptest::WriteFile(dir / file, std::string("x"));
  }
  struct Case {
    const char* pattern;
    std::vector<std::string> shown;
    std::size_t first_file;
  };
  const Case cases[] = {
      {"*.wpd", {"../", "Alpha/", "zeta/", "A.WPD", "b.wpd"}, 3},
      {"*.*", {"../", "Alpha/", "zeta/", "A.WPD", "b.wpd", "c.txt", "noext"}, 3},
      {"?.TXT", {"../", "Alpha/", "zeta/", "c.txt"}, 3},
      {"*.none", {"../", "Alpha/", "zeta/"}, 3},
  };
  for (const Case& c : cases) {
    const PickFolder folder = ListPickFolder(HostFileSystem(), dir.path(), c.pattern);
    EXPECT_EQ(folder.status, PickFolder::Status::kReady) << c.pattern;
    EXPECT_EQ(folder.directory, dir.path() + "/");
    EXPECT_EQ(Shown(folder), c.shown) << c.pattern;
    EXPECT_EQ(folder.first_file, c.first_file) << c.pattern;
  }
}

TEST(PickFolder, EmptyUnreadableAndTooMany) {
  wptest::TempDir dir;
  wptest::MakeDirectory(dir / "empty");
  wptest::MakeDirectory(dir / "full");
  for (int i = 0; i < 20; ++i) {
    wptest::WriteFile(dir / ("full/file" + std::to_string(i) + ".wpd"), std::string("x"));
  }
  EXPECT_EQ(ListPickFolder(HostFileSystem(), dir / "empty", "*.*").status,
            PickFolder::Status::kEmpty);
  // Files that do not match leave a folder as empty as no files at all.
  EXPECT_EQ(ListPickFolder(HostFileSystem(), dir / "full", "*.txt").status,
            PickFolder::Status::kEmpty);
  EXPECT_EQ(ListPickFolder(HostFileSystem(), dir / "missing", "*.*").status,
            PickFolder::Status::kUnreadable);
  EXPECT_EQ(ListPickFolder(HostFileSystem(), dir / "full", "*.*", 100).status,
            PickFolder::Status::kTooMany);
  EXPECT_EQ(ListPickFolder(HostFileSystem(), dir / "full", "*.*", 1000).status,
            PickFolder::Status::kReady);
  // The root has no parent to offer.
  const PickFolder root = ListPickFolder(HostFileSystem(), "/", "*.none");
  ASSERT_FALSE(root.entries.empty());
  EXPECT_NE(root.entries.front().name, "..");
}

TEST(PickFolder, EnteringFolders) {
  struct Case {
    const char* directory;
    PickEntry entry;
    const char* result;
  };
  const Case cases[] = {
      {"/a/b/", {"sub", true}, "/a/b/sub/"},
      {"/a/b", {"sub", true}, "/a/b/sub/"},
      {"/a/b/", {"..", true}, "/a/"},
      {"/a/", {"..", true}, "/"},
      {"/", {"..", true}, "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EnterFolder(c.directory, c.entry), c.result) << c.directory << " " << c.entry.name;
  }
}

}  // namespace
}  // namespace wp::quorvel
