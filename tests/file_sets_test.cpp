#include "runtime/file_sets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

using wptest::MakeDirectory;
using wptest::TempDir;
using wptest::WriteFile;

TEST(ExpandPath, Table) {
  const struct {
    const char* path;
    const char* cwd;
    const char* expanded;
  } cases[] = {
      {"a.wp", "/home/u", "/home/u/a.wp"},
      {"A.WP", "/home/u/", "/home/u/A.WP"},
      {"./a.wp", "/home/u", "/home/u/a.wp"},
      {"../a.wp", "/home/u", "/home/a.wp"},
      {"docs/../x/./y.wp", "/h", "/h/x/y.wp"},
      {"/abs/../b", "/ignored", "/b"},
      {"../../../..", "/a/b", "/"},
      {"docs/", "/h", "/h/docs/"},
      {"*.wp", "/", "/*.wp"},
      {"", "/h", "/h/"},
      {"//x//y", "/", "/x/y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::ExpandPath(c.path, c.cwd), c.expanded) << c.path << " in " << c.cwd;
  }
}

TEST(SplitPath, Table) {
  const struct {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  } cases[] = {
      {"/docs/LETTER.WPD", "/docs/", "LETTER", ".WPD"},
      {"LETTER", "", "LETTER", ""},
      {"/docs/a.b.c", "/docs/", "a", ".b.c"},
      {"/docs/", "/docs/", "", ""},
      {"/x.y/name", "/x.y/", "name", ""},
      {"/d/.hidden", "/d/", "", ".hidden"},
      {"/d/*.*", "/d/", "*", ".*"},
  };
  for (const auto& c : cases) {
    const wp::PathParts p = wp::SplitPath(c.path);
    EXPECT_EQ(p.directory, c.directory) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.extension, c.extension) << c.path;
  }
}

TEST(Wildcard, Table) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "a.wpd", true},
      {"*.*", ".x", true},
      {"*.wpd", "A.WPD", true},
      {"*.WPD", "a.wpd", true},
      {"*.wpd", "a.wp", false},
      {"*.wpd", "README", false},
      {"?.wp", "a.wp", true},
      {"?.wp", "ab.wp", false},
      {"a*", "abc", true},
      {"a*.*", "ABC", true},
      {"b*", "abc", false},
      {"*", "anything.at.all", true},
      {"LETTER.WPD", "letter.wpd", true},
      {"a?c.*", "abc", true},
      {"*x*y", "axbxy", true},
      {"*x*y", "axbx", false},
      {"?", "", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
  EXPECT_TRUE(wp::HasWildcard("/d/a*.wp"));
  EXPECT_TRUE(wp::HasWildcard("a?"));
  EXPECT_FALSE(wp::HasWildcard("/d/a.wp"));
}

// Makes `files` (paths relative to the tree's root; a trailing "/" makes a
// directory) and returns the root with a trailing "/".
std::string MakeTree(const TempDir& dir, const std::vector<std::string>& files) {
  for (const std::string& f : files) {
    if (f.back() == '/')
      MakeDirectory(dir / f);
    else
      WriteFile(dir / f, std::string("x"));
  }
  return dir.path() + "/";
}

std::vector<std::string> WalkOrder(const std::string& root, const std::string& pattern,
                                   std::uint8_t mask,
                                   wp::EntryDetail detail = wp::EntryDetail::kFull) {
  std::vector<std::string> seen;
  const wp::Status walked = wp::WalkTree(
      wp::HostFileSystem(), root, pattern, mask,
      [&](const wp::DirEntry& e, const std::string& d) {
        seen.push_back(d.substr(root.size()) + e.name + (wp::IsSubdirectory(e) ? "/" : ""));
        return wp::Status();
      },
      nullptr, detail);
  EXPECT_TRUE(walked.ok());
  return seen;
}

TEST(WalkTree, PreOrderDepthFirstSortedByName) {
  TempDir dir;
  const std::string root =
      MakeTree(dir, {"b/", "a/", "a/z/", "b/q.wp", "a/2.wp", "a/z/3.wp", "1.wp", "0.txt", "c.WP",
                     ".h/", ".h/hidden.wp", "a/.dot.wp", "bb/", "bb/4.wp"});
  EXPECT_EQ(WalkOrder(root, "*.wp", 0),
            (std::vector<std::string>{"1.wp", "c.WP", "a/2.wp", "a/z/3.wp", "b/q.wp", "bb/4.wp"}));
  // With every kind asked for, hidden files and directory entries are
  // delivered too, but hidden directories are still not entered.
  EXPECT_EQ(WalkOrder(root, "*.wp", wp::kAttrAllKinds),
            (std::vector<std::string>{"1.wp", "c.WP", "a/.dot.wp", "a/2.wp", "a/z/3.wp", "b/q.wp",
                                      "bb/4.wp"}));
}

TEST(WalkTree, StartingInSubdirectoryStaysThere) {
  TempDir dir;
  const std::string root =
      MakeTree(dir, {"d/", "d/x.wp", "docs/", "docs/y.wp", "d/e/", "d/e/z.wp"});
  std::vector<std::string> seen;
  const wp::Status walked = wp::WalkTree(wp::HostFileSystem(), root + "d/", "*.*", 0,
                                         [&](const wp::DirEntry& e, const std::string& d) {
                                           seen.push_back(d.substr(root.size()) + e.name);
                                           return wp::Status();
                                         });
  EXPECT_TRUE(walked.ok());
  EXPECT_EQ(seen, (std::vector<std::string>{"d/x.wp", "d/e/z.wp"}));
}

// A visit that fails ends the walk at once with its failure, deep in the
// tree or in the first folder, whichever walk it is.
TEST(WalkTree, FailedVisitStopsTheWalk) {
  TempDir dir;
  const std::string root =
      MakeTree(dir, {"1.wp", "2.wp", "a/", "a/3.wp", "a/4.wp", "b/", "b/5.wp"});
  for (const std::string fail_at : {"2.wp", "3.wp"}) {
    SCOPED_TRACE(fail_at);
    std::vector<std::string> seen;
    const auto visit = [&](const wp::DirEntry& e, const std::string&) -> wp::Status {
      seen.push_back(e.name);
      if (e.name == fail_at) return wp::IoFailure(e.name, EIO);
      return {};
    };
    const wp::Status walked = wp::WalkTree(wp::HostFileSystem(), root, "*.wp", 0, visit);
    ASSERT_FALSE(walked.ok());
    EXPECT_EQ(walked.failure().file, fail_at);
    EXPECT_EQ(seen.back(), fail_at);
    const wp::Status matched = wp::WalkMatches(wp::HostFileSystem(), root + "*.wp", 0, visit);
    EXPECT_EQ(matched.ok(), fail_at == "3.wp");
  }
}

TEST(WalkTree, SymbolicLinkLoopIsNotFollowedTwice) {
  TempDir dir;
  const std::string root = MakeTree(dir, {"a/", "a/f.wp"});
  ASSERT_EQ(::symlink("..", (dir / "a/up").c_str()), 0);
  ASSERT_EQ(::symlink("self", (dir / "self").c_str()), 0);  // dangling link loop
  const auto seen = WalkOrder(root, "*.wp", 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"a/f.wp"}));
}

// A link to a folder outside the tree (or inside it) is not entered, with
// either listing: the walk stays below the folder named.
TEST(WalkTree, LinkedFolderIsNotEntered) {
  TempDir dir;
  const std::string root =
      MakeTree(dir, {"tree/", "tree/a/", "tree/a/in.wp", "far/", "far/out.wp"});
  ASSERT_EQ(::symlink("../far", (dir / "tree/to-far").c_str()), 0);
  ASSERT_EQ(::symlink("a", (dir / "tree/to-a").c_str()), 0);
  for (const wp::EntryDetail detail : {wp::EntryDetail::kFull, wp::EntryDetail::kKinds}) {
    EXPECT_EQ(WalkOrder(root + "tree/", "*.wp", 0, detail), (std::vector<std::string>{"a/in.wp"}));
  }
}

// A folder holding one entry of every kind that a walk must tell apart.
std::string MakeEveryKind(const TempDir& dir) {
  const std::string root =
      MakeTree(dir, {"plain.wp", "ro.wp", ".hidden.wp", "d/", "d/in.wp", ".hd/", ".hd/no.wp"});
  ::chmod((dir / "ro.wp").c_str(), 0444);
  EXPECT_EQ(::symlink("d", (dir / "to-dir").c_str()), 0);
  EXPECT_EQ(::symlink("plain.wp", (dir / "to-file.wp").c_str()), 0);
  EXPECT_EQ(::symlink("nowhere", (dir / "dangling.wp").c_str()), 0);
  EXPECT_EQ(::mkfifo((dir / "pipe.wp").c_str(), 0644), 0);
  return root;
}

// The listing of names and kinds answers what a walk asks as the full
// listing does: which entries there are, which are folders and which are
// hidden; links count as what they lead to, and a dangling one is left out.
TEST(HostFileSystem, KindsListingAgreesWithTheFullOne) {
  TempDir dir;
  const std::string root = MakeEveryKind(dir);
  auto& fs = wp::HostFileSystem();
  const auto full = fs.ListDirectory(root);
  const auto kinds = fs.ListKinds(root);
  ASSERT_TRUE(full && kinds);
  constexpr std::uint8_t kKindBits =
      wp::kAttrDirectory | wp::kAttrHidden | wp::kAttrSystem | wp::kAttrVolumeLabel;
  const auto described = [&](const std::vector<wp::DirEntry>& entries) {
    std::vector<std::string> out;
    for (const wp::DirEntry& e : entries) {
      out.push_back(e.name + " " + std::to_string(e.attributes & kKindBits));
    }
    return out;
  };
  EXPECT_EQ(described(*kinds), described(*full));
  EXPECT_EQ(described(*kinds),
            (std::vector<std::string>{".hd 18", ".hidden.wp 2", "d 16", "pipe.wp 0", "plain.wp 0",
                                      "ro.wp 0", "to-dir 16", "to-file.wp 0"}));
}

TEST(WalkTree, SameWalkFromNamesAndKindsAlone) {
  TempDir dir;
  const std::string root = MakeEveryKind(dir);
  for (const std::uint8_t mask : {std::uint8_t{0}, wp::kAttrAllKinds}) {
    SCOPED_TRACE(static_cast<int>(mask));
    EXPECT_EQ(WalkOrder(root, "*.*", mask, wp::EntryDetail::kKinds),
              WalkOrder(root, "*.*", mask, wp::EntryDetail::kFull));
  }
  EXPECT_EQ(WalkOrder(root, "*.wp", 0, wp::EntryDetail::kKinds),
            (std::vector<std::string>{"pipe.wp", "plain.wp", "ro.wp", "to-file.wp", "d/in.wp"}));
}

TEST(WalkTree, UnreadableOrMissingDirectoryIsEmpty) {
  TempDir dir;
  EXPECT_TRUE(WalkOrder(dir / "missing/", "*.*", wp::kAttrAllKinds).empty());
  if (::geteuid() != 0) {
    const std::string root = MakeTree(dir, {"locked/", "locked/a.wp", "open/", "open/b.wp"});
    ::chmod((dir / "locked").c_str(), 0);
    EXPECT_EQ(WalkOrder(root, "*.wp", 0), (std::vector<std::string>{"open/b.wp"}));
  }
}

// A file system whose entries are given by the test, with attributes that
// Linux cannot show (archive clear, system).
class FakeFs final : public wp::FileSystem {
 public:
  std::map<std::string, std::vector<wp::DirEntry>> dirs;
  std::optional<std::vector<wp::DirEntry>> ListDirectory(const std::string& d) override {
    auto it = dirs.find(d);
    if (it == dirs.end()) return std::nullopt;
    return it->second;
  }
  std::optional<wp::DirEntry> Stat(const std::string& path) override {
    const wp::PathParts p = wp::SplitPath(path);
    auto it = dirs.find(p.directory);
    if (it == dirs.end()) return std::nullopt;
    for (const auto& e : it->second)
      if (e.name == p.name + p.extension) return e;
    return std::nullopt;
  }
  std::optional<wp::FileIdentity> Identify(const std::string&) override { return std::nullopt; }
};

wp::DirEntry Entry(const char* name, std::uint8_t attr) {
  wp::DirEntry e;
  e.name = name;
  e.attributes = attr;
  return e;
}

TEST(CollectAndProcess, FiltersAndOrder) {
  FakeFs fs;
  fs.dirs["/d/"] = {Entry("a.wp", wp::kAttrArchive),
                    Entry("b.wp", 0),
                    Entry("c.wp", wp::kAttrReadOnly | wp::kAttrArchive),
                    Entry("d.wp", wp::kAttrHidden | wp::kAttrArchive),
                    Entry("e.wp", wp::kAttrSystem | wp::kAttrArchive),
                    Entry("f.txt", wp::kAttrArchive),
                    Entry("sub", wp::kAttrDirectory),
                    Entry("hid", wp::kAttrDirectory | wp::kAttrHidden),
                    Entry("lnk", wp::kAttrDirectory)};
  fs.dirs["/d/"].back().link = true;  // a folder that leads out of the tree
  fs.dirs["/d/sub/"] = {Entry("g.wp", wp::kAttrArchive), Entry("h.wp", 0)};
  fs.dirs["/d/hid/"] = {Entry("i.wp", wp::kAttrArchive)};
  fs.dirs["/d/lnk/"] = {Entry("j.wp", wp::kAttrArchive)};
  // Read-only files come in their turn, to be told about, never processed.
  const struct {
    bool archive_only, tree;
    std::vector<std::string> expected;
  } cases[] = {
      {false, false, {"/d/a.wp", "/d/b.wp", "read-only /d/c.wp"}},
      {true, false, {"/d/a.wp", "read-only /d/c.wp"}},
      {false, true, {"/d/a.wp", "/d/b.wp", "read-only /d/c.wp", "/d/sub/g.wp", "/d/sub/h.wp"}},
      {true, true, {"/d/a.wp", "read-only /d/c.wp", "/d/sub/g.wp"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    EXPECT_TRUE(wp::CollectAndProcess(
                    fs, "/d/*.wp", c.archive_only, c.tree,
                    [&](const std::string& n) {
                      got.push_back(n);
                      return wp::Status();
                    },
                    wp::kDefaultCollectBudget, nullptr,
                    [&](const std::string& n) { got.push_back("read-only " + n); })
                    .ok());
    EXPECT_EQ(got, c.expected) << c.archive_only << c.tree;
  }
}

TEST(CollectAndProcess, TooManyFilesBeforeAnyProcessing) {
  FakeFs fs;
  for (int i = 0; i < 100; ++i) fs.dirs["/d/"].push_back(Entry("n.wp", 0));
  int processed = 0;
  const wp::Status collected = wp::CollectAndProcess(
      fs, "/d/*.*", false, false,
      [&](const std::string&) {
        ++processed;
        return wp::Status();
      },
      /*budget=*/500);
  ASSERT_FALSE(collected.ok());
  EXPECT_EQ(collected.failure().message, "Too many files.");
  EXPECT_EQ(processed, 0);
}

TEST(CollectAndProcess, FailedFileStopsTheRun) {
  FakeFs fs;
  fs.dirs["/d/"] = {Entry("a.wp", 0), Entry("b.wp", 0), Entry("sub", wp::kAttrDirectory)};
  fs.dirs["/d/sub/"] = {Entry("c.wp", 0)};
  std::vector<std::string> got;
  const wp::Status collected =
      wp::CollectAndProcess(fs, "/d/*.wp", false, true, [&](const std::string& n) -> wp::Status {
        got.push_back(n);
        if (n == "/d/a.wp") return wp::FatalFailure("stop");
        return {};
      });
  ASSERT_FALSE(collected.ok());
  EXPECT_EQ(collected.failure().message, "stop");
  EXPECT_EQ(got, std::vector<std::string>{"/d/a.wp"});
}

TEST(IsPlainFile, AttributesOtherThanArchiveRefused) {
  FakeFs fs;
  fs.dirs["/d/"] = {Entry("plain", 0),
                    Entry("arch", wp::kAttrArchive),
                    Entry("ro", wp::kAttrReadOnly),
                    Entry("sys", wp::kAttrSystem),
                    Entry("dir", wp::kAttrDirectory),
                    Entry("hid", wp::kAttrHidden)};
  EXPECT_TRUE(wp::IsPlainFile(fs, "/d/plain"));
  EXPECT_TRUE(wp::IsPlainFile(fs, "/d/arch"));
  for (const char* n : {"/d/ro", "/d/sys", "/d/dir", "/d/hid", "/d/missing"}) {
    EXPECT_FALSE(wp::IsPlainFile(fs, n)) << n;
  }
}

TEST(HostFileSystem, AttributesOfRealFiles) {
  TempDir dir;
  MakeTree(dir, {"rw", "ro", ".hidden", "sub/"});
  ::chmod((dir / "ro").c_str(), 0444);
  auto& fs = wp::HostFileSystem();
  EXPECT_EQ(fs.Stat(dir / "rw")->attributes, wp::kAttrArchive);
  EXPECT_EQ(fs.Stat(dir / "ro")->attributes, wp::kAttrArchive | wp::kAttrReadOnly);
  EXPECT_EQ(fs.Stat(dir / ".hidden")->attributes, wp::kAttrArchive | wp::kAttrHidden);
  EXPECT_TRUE(fs.Stat(dir / "sub")->attributes & wp::kAttrDirectory);
  EXPECT_FALSE(fs.Stat(dir / "missing").has_value());
  EXPECT_TRUE(wp::IsPlainFile(fs, dir / "rw"));
  EXPECT_FALSE(wp::IsPlainFile(fs, dir / "ro"));
  EXPECT_FALSE(wp::IsPlainFile(fs, dir / "sub"));
}

TEST(SameFile, LinksAndTexts) {
  TempDir dir;
  WriteFile(dir / "a.wp", std::string("x"));
  WriteFile(dir / "b.wp", std::string("x"));
  ASSERT_EQ(::link((dir / "a.wp").c_str(), (dir / "hard.wp").c_str()), 0);
  ASSERT_EQ(::symlink("a.wp", (dir / "soft.wp").c_str()), 0);
  auto& fs = wp::HostFileSystem();
  EXPECT_TRUE(wp::SameFile(fs, dir / "a.wp", dir / "hard.wp"));
  EXPECT_TRUE(wp::SameFile(fs, dir / "a.wp", dir / "soft.wp"));
  EXPECT_TRUE(wp::SameFile(fs, dir / "a.wp", dir / "./x/../a.wp"));
  EXPECT_FALSE(wp::SameFile(fs, dir / "a.wp", dir / "b.wp"));
  // A name that does not exist yet is compared by its text.
  EXPECT_TRUE(wp::SameFile(fs, dir / "new.wp", dir / "sub/../new.wp"));
  EXPECT_FALSE(wp::SameFile(fs, dir / "new.wp", dir / "NEW.wp"));
}

TEST(ListFile, LinesTrimmedOfBlanksOnly) {
  const std::string long_line(300, 'x');
  const std::string text = "  *.WP  \r\n\n   \n\tTAB.WP\n@nested\nlast" + std::string("\n") +
                           long_line + "\nend-without-newline";
  EXPECT_EQ(wp::ParseListFile(text),
            (std::vector<std::string>{"*.WP", "\tTAB.WP", "@nested", "last", std::string(255, 'x'),
                                      "end-without-newline"}));
  const auto missing = wp::ReadListFile("/nonexistent/list");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
}

TEST(PackDosTime, EpochAndLaterMoments) {
  // ctest runs with TZ=UTC.
  EXPECT_EQ(wp::PackDosTime(0), 0x00210000u);          // before 1980
  EXPECT_EQ(wp::PackDosTime(315532800), 0x00210000u);  // 1980-01-01 00:00:00
  // 1993-05-07 13:45:30 UTC
  EXPECT_EQ(wp::PackDosTime(736782330),
            ((13u << 9 | 5u << 5 | 7u) << 16) | (13u << 11 | 45u << 5 | 15u));
  EXPECT_LT(wp::PackDosTime(736782330), wp::PackDosTime(736782332));
  // Past 2107 the year no longer fits: the latest packed moment, still the greatest.
  EXPECT_EQ(wp::PackDosTime(4354819200),
            ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u));
  EXPECT_GT(wp::PackDosTime(4354819200), wp::PackDosTime(736782330));
}

}  // namespace
