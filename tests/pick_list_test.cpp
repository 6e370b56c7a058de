// What the pick list offers in a folder, and where moving between folders
// leads.
#include "viewer/shell/pick_list.h"

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/scripted_widget_surface.h"

namespace wp::quorvel {
namespace {

// The entries as strings, in list order. Folders get a slash at the end, so one comparison checks
// name, kind and order together.
std::vector<std::string> Shown(const PickFolder& folder) {
  std::vector<std::string> out;
  for (const PickEntry& entry : folder.entries)
    out.push_back(entry.name + (entry.folder ? "/" : ""));
  return out;
}

TEST(PickFolder, FoldersFirstThenMatchingFiles) {
  wptest::TempDir dir;
  // The name .git, like .hidden.wpd below, appears in none of the expected lists: names that begin
  // with a dot are left out, even where the pattern would match them.
  for (const char* folder : {"zeta", "Alpha", ".git"}) wptest::MakeDirectory(dir / folder);
  for (const char* file : {"b.wpd", "A.WPD", "c.txt", ".hidden.wpd", "noext"}) {
    wptest::WriteFile(dir / file, std::string("x"));
  }
  struct Case {
    const char* pattern;
    std::vector<std::string> shown;
    std::size_t first_file;
  };
  // The pattern picks files only; the folders stay in each row. Matching ignores case, as *.wpd
  // finds A.WPD, and *.* also takes noext, which has no dot. With no matching file, first_file
  // equals the number of entries, here 3, so it must be checked before it is used as an index.
  const Case cases[] = {
      {"*.wpd", {"../", "Alpha/", "zeta/", "A.WPD", "b.wpd"}, 3},
      {"*.*", {"../", "Alpha/", "zeta/", "A.WPD", "b.wpd", "c.txt", "noext"}, 3},
      {"?.TXT", {"../", "Alpha/", "zeta/", "c.txt"}, 3},
      {"*.none", {"../", "Alpha/", "zeta/"}, 3},
  };
  for (const Case& c : cases) {
    const PickFolder folder = ListPickFolder(HostFileSystem(), dir.path(), c.pattern);
    // This holds for *.none too: subfolders to enter are enough for kReady, even when no file
    // matches.
    EXPECT_EQ(folder.status, PickFolder::Status::kReady) << c.pattern;
    EXPECT_EQ(folder.directory, dir.path() + "/");
    EXPECT_EQ(Shown(folder), c.shown) << c.pattern;
    EXPECT_EQ(folder.first_file, c.first_file) << c.pattern;
  }
}

TEST(PickFolder, EmptyAndUnreadable) {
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
  // The same folder that was empty under *.txt is ready under *.*, so the status depends on the
  // pattern as well as on what the folder holds.
  EXPECT_EQ(ListPickFolder(HostFileSystem(), dir / "full", "*.*").status,
            PickFolder::Status::kReady);
  // The root has no parent to offer.
  const PickFolder root = ListPickFolder(HostFileSystem(), "/", "*.none");
  // Calling front() on an empty vector is undefined, so this must stop the test before the next
  // line. As the pattern is meant to match no file, the entries are expected to be folders of the
  // root.
  ASSERT_FALSE(root.entries.empty());
  EXPECT_NE(root.entries.front().name, "..");
}

// A folder of any size is listed whole: names of more than a megabyte.
TEST(PickFolder, ALargeFolderIsListedWhole) {
  wptest::TempDir dir;
  const std::string long_name(200, 'n');
  constexpr int kFiles = 6000;
  for (int i = 0; i < kFiles; ++i) {
    // Each name has 200 + 6 + 4 = 210 characters, so 6000 of them come to 1,260,000. Counting from
    // 100000 keeps six digits in each number, which makes name order the same as number order and
    // lets the first and last file be checked by name.
    wptest::WriteFile(dir / wptest::NumberedName(long_name, 100000 + i, ".wpd"), std::string());
  }
  const PickFolder folder = ListPickFolder(HostFileSystem(), dir.path(), "*.wpd");
  ASSERT_EQ(folder.status, PickFolder::Status::kReady);
  ASSERT_EQ(folder.entries.size(), kFiles + 1u);  // and ".."
  EXPECT_EQ(folder.entries[1].name, long_name + "100000.wpd");
  EXPECT_EQ(folder.entries.back().name, long_name + "105999.wpd");
}

TEST(PickFolder, EnteringFolders) {
  struct Case {
    const char* directory;
    PickEntry entry;
    const char* result;
  };
  // The result ends in a slash whether or not the directory did, so a pattern or file name can be
  // added to it directly. The parent entry drops the last part of the path, and at the root it
  // changes nothing.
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

// ---- the list on a scripted surface ----

// Rows and columns of the list's entries on the screen.
constexpr int kFirstRow = kPickListArea.top + 1;
// The frame takes one row or column on each side, hence the 2 here and in kWidth. The expected
// names below rest on this being 14: changing the window's height changes which files a page key
// or the last row reaches.
constexpr int kRows = kPickListArea.rows - 2;
constexpr int kColumn = kPickListArea.left + 1;
constexpr int kWidth = kPickListArea.columns - 2;

Key K(KeyCode code) {
  return CodeKey(code);
}

// A folder "docs" with a subfolder and files f000.wpd to f099.wpd.
class PickListOnSurface : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so each one starts from a newly made folder.
  void SetUp() override {
    wptest::MakeDirectory(dir_ / "docs");
    wptest::MakeDirectory(dir_ / "docs/sub");
    wptest::WriteFile(dir_ / "docs/sub/g.wpd", std::string("x"));
    for (int i = 0; i < 100; ++i) {
      char name[16];
      // Three digits with leading zeros make name order the same as number order. The list
      // therefore has 102 entries: the parent at index 0, sub at 1 and file n at n + 2.
      std::snprintf(name, sizeof name, "f%03d.wpd", i);
      wptest::WriteFile(dir_ / ("docs/" + std::string(name)), std::string("x"));
    }
  }
  std::string Docs() const { return dir_ / "docs/"; }

  wptest::TempDir dir_;
};

TEST_F(PickListOnSurface, KeysMoveOpenAndPick) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    PickStatus status;
    std::string picked;  // below docs/
    int beeps;
  };
  // The list opens on f000.wpd at index 2. Page Down adds the 14 rows and reaches index 16,
  // f014.wpd; from End at index 101, Page Up reaches 87, f085.wpd. After Backspace the chosen
  // entry is sub, the folder just left, so Down reaches f000.wpd; had the choice gone back to the
  // first file, it would reach f001.wpd.
  const Case cases[] = {
      {"the first file is chosen at first",
       {K(KeyCode::kEnter)},
       PickStatus::kPicked,
       "f000.wpd",
       0},
      {"down", {K(KeyCode::kDown), K(KeyCode::kEnter)}, PickStatus::kPicked, "f001.wpd", 0},
      {"up stops at the top",
       {K(KeyCode::kUp), K(KeyCode::kUp), K(KeyCode::kUp), K(KeyCode::kDown), K(KeyCode::kEnter),
        K(KeyCode::kEnter)},
       PickStatus::kPicked,
       "sub/g.wpd",
       0},
      {"a page down",
       {K(KeyCode::kPageDown), K(KeyCode::kEnter)},
       PickStatus::kPicked,
       "f014.wpd",
       0},
      {"end", {K(KeyCode::kEnd), K(KeyCode::kEnter)}, PickStatus::kPicked, "f099.wpd", 0},
      {"end and a page up",
       {K(KeyCode::kEnd), K(KeyCode::kPageUp), K(KeyCode::kEnter)},
       PickStatus::kPicked,
       "f085.wpd",
       0},
      {"down stops at the end",
       {K(KeyCode::kCtrlEnd), K(KeyCode::kDown), K(KeyCode::kEnter)},
       PickStatus::kPicked,
       "f099.wpd",
       0},
      {"home, then into the folder",
       {K(KeyCode::kHome), K(KeyCode::kDown), K(KeyCode::kEnter), K(KeyCode::kEnter)},
       PickStatus::kPicked,
       "sub/g.wpd",
       0},
      {"a letter jumps, Backspace comes back to the folder left",
       {CharKey(U's'), K(KeyCode::kEnter), K(KeyCode::kBackspace), K(KeyCode::kDown),
        K(KeyCode::kEnter)},
       PickStatus::kPicked,
       "f000.wpd",
       0},
      {"a key of no meaning beeps",
       {K(KeyCode::kF5), K(KeyCode::kEnter)},
       PickStatus::kPicked,
       "f000.wpd",
       1},
      {"escape", {K(KeyCode::kEscape)}, PickStatus::kEscaped, "", 0},
      {"the keys run out", {K(KeyCode::kDown)}, PickStatus::kEscaped, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wptest::ScriptedWidgetSurface surface(25, 80, c.keys);
    const PickResult result = PickList(surface, HostFileSystem(), Docs() + "*.wpd");
    EXPECT_EQ(result.status, c.status);
    // A result without a pick must carry an empty name, and a picked name is the full path,
    // including any subfolder entered on the way.
    EXPECT_EQ(result.name, c.picked.empty() ? "" : Docs() + c.picked);
    EXPECT_EQ(surface.beeps(), c.beeps);
    // No key may be left over: a list that returned too early could otherwise still give the
    // expected status.
    EXPECT_EQ(surface.keys_left(), 0u);
  }
}

// The list scrolls: the chosen entry is always in the window.
TEST_F(PickListOnSurface, ScrollsToTheChosenEntry) {
  wptest::ScriptedWidgetSurface surface(25, 80, {K(KeyCode::kEnd), K(KeyCode::kUp)});
  PickList(surface, HostFileSystem(), Docs() + "*.wpd");
  // The three snapshots are the list at first, after End and after Up; the assertion guards the
  // indexing below.
  ASSERT_EQ(surface.snapshots().size(), 3u);
  const auto& first = surface.snapshots()[0];
  EXPECT_EQ(first.Text(kFirstRow, kColumn, kWidth), "../");
  EXPECT_EQ(first.Text(kFirstRow + 1, kColumn, kWidth), "sub/");
  // Row 14 shows index 13, and two folders come before the files, so this is f011.wpd.
  EXPECT_EQ(first.Text(kFirstRow + kRows - 1, kColumn, kWidth), "f011.wpd");
  // After End the last file stands on the last row.
  const auto& at_end = surface.snapshots()[1];
  EXPECT_EQ(at_end.Text(kFirstRow + kRows - 1, kColumn, kWidth), "f099.wpd");
  EXPECT_EQ(at_end.Text(kFirstRow, kColumn, kWidth), "f086.wpd");
  const auto& up = surface.snapshots()[2];
  // Up moves the choice to f098.wpd, which is already in view, so the top row stays: the window
  // scrolls only when the choice would leave it.
  EXPECT_EQ(up.Text(kFirstRow, kColumn, kWidth), "f086.wpd");
}

// The chosen row stands out from its neighbours, in colour and in mono.
TEST_F(PickListOnSurface, ChosenEntryIsHighlightedInColourAndMono) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    wptest::ScriptedWidgetSurface surface(25, 80, {K(KeyCode::kDown), K(KeyCode::kEscape)}, mono);
    PickList(surface, HostFileSystem(), Docs() + "*.wpd");
    ASSERT_EQ(surface.snapshots().size(), 2u);
    for (int shot = 0; shot < 2; ++shot) {
      const auto& screen = surface.snapshots()[static_cast<std::size_t>(shot)];
      const int chosen = kFirstRow + 2 + shot;  // "..", "sub/", then f000, f001
      // Each column is compared, so the highlight must span the full inner width and not just the
      // letters of the name.
      for (int column = kColumn; column < kColumn + kWidth; ++column) {
        EXPECT_NE(screen.Style(chosen, column), screen.Style(chosen - 1, column)) << shot;
        EXPECT_NE(screen.Style(chosen, column), screen.Style(chosen + 1, column)) << shot;
      }
    }
  }
}

// The window is as wide as the longest name where the screen has the
// room; on a narrow screen names lose their middle, so that names that
// differ only at their end stay apart. The window never leaves the screen.
TEST(PickListNames, LongNamesWidenTheWindowOrLoseTheirMiddle) {
  wptest::TempDir dir;
  const std::string stem = "Carta a la familia Fern\xC3\xA1ndez de Castro - ";
  for (const char* date : {"1994-03-12", "1994-03-19"}) {
    wptest::WriteFile(dir / (stem + date + ".wpd"), std::string("x"));
  }
  const struct {
    int rows, columns;
    const char* first;
    const char* second;
  } cases[] = {
      {25, 80, "Carta a la familia Fern\xC3\xA1ndez de Castro - 1994-03-12.wpd",
       "Carta a la familia Fern\xC3\xA1ndez de Castro - 1994-03-19.wpd"},
      {50, 132, "Carta a la familia Fern\xC3\xA1ndez de Castro - 1994-03-12.wpd",
       "Carta a la familia Fern\xC3\xA1ndez de Castro - 1994-03-19.wpd"},
      {10, 40, "Carta a la familia\xE2\x80\xA6ro - 1994-03-12.wpd",
       "Carta a la familia\xE2\x80\xA6ro - 1994-03-19.wpd"},
  };
  // At 40 columns the frame leaves 38 for a name of 55 characters: the first 18, one for the
  // ellipsis and the last 19. The end keeps the part in which the two names differ.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    wptest::ScriptedWidgetSurface surface(c.rows, c.columns, {K(KeyCode::kEscape)});
    PickList(surface, HostFileSystem(), dir / "*.wpd");
    ASSERT_EQ(surface.snapshots().size(), 1u);
    const auto& screen = surface.snapshots()[0];
    // Counts decoded characters, not bytes: the accented letter takes two bytes in UTF-8 but one
    // column, so the byte length would be one too many.
    const int longest = static_cast<int>(DecodeUtf8(stem + "1994-03-12.wpd").size());
    const Area area = PickListArea(c.rows, c.columns, longest);
    EXPECT_GE(area.left, 1);
    EXPECT_LE(area.left + area.columns - 1, c.columns);
    EXPECT_LE(area.top + area.rows - 1, c.rows);
    // The row under the top border holds the parent entry, so the two files stand on the second
    // and third rows inside the frame.
    EXPECT_EQ(screen.Text(area.top + 2, area.left + 1, area.columns - 2), c.first);
    EXPECT_EQ(screen.Text(area.top + 3, area.left + 1, area.columns - 2), c.second);
    // The frame is whole: its right border and its last line with the keys.
    const int bottom = area.top + area.rows - 1;
    const int right = area.left + area.columns - 1;
    // The box-drawing corner ┘ in UTF-8; the next check expects the upright │.
    EXPECT_EQ(screen.Text(bottom, right, 1), "\xE2\x94\x98");
    EXPECT_EQ(screen.Text(area.top + 1, right, 1), "\xE2\x94\x82");
    EXPECT_NE(screen.Text(bottom, area.left, area.columns).find("Enter"), std::string::npos)
        << screen.Text(bottom, area.left, area.columns);
  }
}

// On a small screen the short-named list keeps its size where it can and
// stays inside the screen: 40 x 10 and 50 x 12.
TEST(PickListNames, SmallScreensHoldTheWholeWindow) {
  for (const auto& [rows, columns] : {std::pair{10, 40}, std::pair{12, 50}, std::pair{25, 80}}) {
    // Eight is the length of a name such as f099.wpd, which needs no widening.
    const Area area = PickListArea(rows, columns, 8);
    EXPECT_EQ(area.columns, kPickListArea.columns);
    EXPECT_GE(area.top, 1);
    EXPECT_LE(area.top + area.rows - 1, rows);
    EXPECT_LE(area.left + area.columns - 1, columns);
    EXPECT_GE(area.rows, 8);
  }
  // The other tests read fixed rows and columns taken from kPickListArea on a 25 by 80 screen, so
  // they depend on this function giving the same area there for short names.
  EXPECT_EQ(PickListArea(25, 80, 8).top, kPickListArea.top);
  EXPECT_EQ(PickListArea(25, 80, 8).left, kPickListArea.left);
  EXPECT_EQ(PickListArea(25, 80, 8).rows, kPickListArea.rows);
}

// An empty or unreadable folder says so in the window and the list fails.
TEST(PickListNames, EmptyAndUnreadableFoldersSaySo) {
  wptest::TempDir dir;
  wptest::MakeDirectory(dir / "empty");
  const struct {
    std::string spec;
    const char* message;
  } cases[] = {
      {dir / "empty/*.*", "No matching files"},
      {dir / "missing/*.*", "Cannot read folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    wptest::ScriptedWidgetSurface surface(25, 80, {});
    // The surface has no keys, and a list that asked for one would end as kEscaped, so kFailed
    // shows that it returns without waiting. The message is read from the screen after the return,
    // so it must still stand there.
    EXPECT_EQ(PickList(surface, HostFileSystem(), c.spec).status, PickStatus::kFailed);
    EXPECT_EQ(surface.Now().Text(kFirstRow + kRows / 2 - 1, kColumn, kWidth), c.message);
    EXPECT_EQ(surface.beeps(), 1);
    EXPECT_EQ(surface.paused(), 750);
  }
}

}  // namespace
}  // namespace wp::quorvel
