// The directory pick list: the files of a folder that match a mask, with
// the folder's subfolders, so that the user can move between folders and
// pick one file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/file_system.h"
#include "viewer/shell/screen.h"
#include "viewer/shell/widget_surface.h"

namespace wp::quorvel {

// The pick list's window on an 80 x 25 screen with short names, frame
// included.
inline constexpr Area kPickListArea{5, 25, 16, 31};
// The window on a screen of `rows` x `columns` for names up to `longest`
// columns: as wide as the longest name (at least as kPickListArea, at most
// the screen), as tall as kPickListArea where the screen has the rows.
Area PickListArea(int rows, int columns, int longest);

inline constexpr std::string_view kNoFilesMessage = "No matching files";
inline constexpr std::string_view kCannotReadMessage = "Cannot read folder";

// One entry of the list.
struct PickEntry {
  std::string name;  // as in the folder; ".." for the parent
  bool folder = false;
};

// The entries of one folder: "..", the subfolders and the files that
// match `pattern`, each group in name order. Hidden names are left out.
// A folder of any size is listed whole.
struct PickFolder {
  enum class Status { kReady, kUnreadable, kEmpty } status = Status::kEmpty;
  std::string directory;  // ends with "/"
  std::vector<PickEntry> entries;
  std::size_t first_file = 0;  // index of the first file, entries.size() when none
};
PickFolder ListPickFolder(FileSystem& fs, const std::string& directory, std::string_view pattern);

// The folder one step into `entry` of `folder` ("..": the parent; "/" has
// none and stays).
std::string EnterFolder(const std::string& directory, const PickEntry& entry);

enum class PickStatus { kPicked, kEscaped, kFailed };
struct PickResult {
  PickStatus status = PickStatus::kFailed;
  std::string name;  // the picked file's full name
};

// Shows the list for `spec` (a mask such as "/docs/*.wpd" or "*.*") and
// lets the user pick. Keys: arrows, PgUp, PgDn, Home, End, a letter jumps
// to the next entry that begins with it, Enter picks a file or opens a
// folder, Backspace goes to the parent folder, Esc escapes. The list
// scrolls; the chosen entry is highlighted, and names too long for the
// window lose their middle. Its last line names the pattern and the keys. A folder with nothing to
// show or an unreadable one shows its reason in the window for 750 ms and the list fails. The
// screen under the window is not restored: the caller redraws.
PickResult PickList(WidgetSurface& surface, FileSystem& fs, std::string_view spec);
PickResult PickList(Screen& screen, FileSystem& fs, std::string_view spec);

}  // namespace wp::quorvel
