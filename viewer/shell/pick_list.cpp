/*
 * Lets the user choose a file from a framed list of folders and matching files. PickList splits
 * the specification into a folder and a pattern, lists the folder through ListPickFolder, and then
 * loops: scroll, draw, read a key, act. PickView holds the window's area and does the drawing,
 * while the loop keeps the folder, the selected entry and the first visible row. Opening a folder
 * or going to the parent replaces the listing in place; picking a file or escaping ends the loop.
 * Whenever the window is fitted again, the page size has to be read again as well.
 */
#include "viewer/shell/pick_list.h"

#include <algorithm>
#include <optional>

#include "runtime/file_sets.h"
#include "runtime/terminal_text.h"
#include "viewer/shell/widget_surface.h"

namespace wp::quorvel {
namespace {

// An empty name becomes "/".
std::string WithSlash(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

// The text shown for an entry: folders end with "/".
std::string Shown(const PickEntry& entry) {
  return entry.folder ? entry.name + "/" : entry.name;
}

// The keys named on the list's last line, longest first.
constexpr std::u32string_view kPickKeyNames[] = {U" Enter: pick  Esc: back ", U" Enter, Esc "};

// Draws the frame, the folder above the list and the pattern and keys
// below it.
class PickView {
 public:
  PickView(WidgetSurface& surface, std::string pattern)
      : surface_(surface), pattern_(std::move(pattern)) {
    // Gives area_ a size before a folder has been listed.
    Fit({});
  }

  // The frame takes one row at the top and one at the bottom.
  int visible_rows() const { return area_.rows - 2; }
  int inner_columns() const { return area_.columns - 2; }

  // The window for the entries of `folder`; a window that shrinks leaves
  // blanks where it stood.
  void Fit(const PickFolder& folder) {
    int longest = 0;
    for (const PickEntry& entry : folder.entries) {
      longest = std::max(longest, TextColumns(Shown(entry)));
    }
    const Area area = PickListArea(surface_.rows(), surface_.columns(), longest);
    // The old area is blanked before area_ is overwritten, since its position and size are needed
    // here. On the first call there is no earlier window to blank.
    if (fitted_ && (area.columns < area_.columns || area.rows < area_.rows)) {
      const std::uint8_t text = surface_.Resolve(kTextColours[kColourText]);
      for (int r = 0; r < area_.rows; ++r) {
        surface_.Fill(area_.top + r, area_.left, area_.columns, text);
      }
    }
    area_ = area;
    fitted_ = true;
  }

  void Draw(const PickFolder& folder, std::size_t top, std::size_t selected) {
    const std::uint8_t frame = surface_.Resolve(kTextColours[kColourFrame]);
    const std::uint8_t text = surface_.Resolve(kTextColours[kColourText]);
    const std::uint8_t chosen = surface_.Resolve(kHighlightColours);
    surface_.ActivateArea(area_, text);
    DrawFrame(frame, folder.directory);
    for (int r = 0; r < visible_rows(); ++r) {
      const std::size_t index = top + static_cast<std::size_t>(r);
      std::u32string line;
      if (index < folder.entries.size()) {
        line = DecodeUtf8(ShortenMiddle(Shown(folder.entries[index]), inner_columns()));
      }
      // Pads the line to the full inner width, so that it covers whatever the row showed before
      // and the highlight runs across the window. Rows past the last entry are written as blanks
      // for the same reason.
      line.resize(static_cast<std::size_t>(inner_columns()), U' ');
      surface_.Write(r + 2, 2, line, index == selected ? chosen : text);
    }
  }

  // A reason in the middle of the window, for 750 ms.
  void ShowReason(std::string_view reason) {
    // Draws over the list and does not restore it; inside PickList's loop the next Draw brings the
    // entries back.
    const std::uint8_t frame = surface_.Resolve(kTextColours[kColourFrame]);
    const std::uint8_t text = surface_.Resolve(kTextColours[kColourText]);
    const std::uint8_t message = surface_.Resolve(kTextColours[kColourMessage]);
    surface_.ActivateArea(area_, text);
    DrawFrame(frame, {});
    for (int r = 0; r < visible_rows(); ++r) {
      // Fill gets screen positions, hence the added top and left, while Write gets positions
      // inside the activated area, where row 1 and column 1 belong to the frame.
      surface_.Fill(area_.top + 1 + r, area_.left + 1, inner_columns(), text);
    }
    surface_.Write(visible_rows() / 2 + 1, 2, DecodeUtf8(ShortenMiddle(reason, inner_columns())),
                   message);
    surface_.Beep();
    surface_.Pause(750);
  }

 private:
  void DrawFrame(std::uint8_t attribute, const std::string& directory) {
    const int width = area_.columns;
    std::u32string top(static_cast<std::size_t>(width), U'\u2500');
    std::u32string bottom = top;
    top.front() = U'\u250C';
    top.back() = U'\u2510';
    bottom.front() = U'\u2514';
    bottom.back() = U'\u2518';
    if (!directory.empty()) {
      // The four columns held back are the two corners and the two spaces around the name: a
      // 40-column frame leaves 36 for the folder.
      const std::u32string title = U" " + DecodeUtf8(ShortenMiddle(directory, width - 4)) + U" ";
      std::copy(title.begin(), title.end(), top.begin() + 1);
    }
    const std::u32string pattern = U" " + DecodeUtf8(pattern_) + U" ";
    // Index of the first free place in the bottom line, just after the left corner and the
    // pattern, if that fits.
    std::size_t used = 1;
    if (pattern.size() <= static_cast<std::size_t>(width - 2)) {
      std::copy(pattern.begin(), pattern.end(), bottom.begin() + 1);
      used += pattern.size();
    }
    // The keys at the right end, where they fit beside the pattern.
    for (std::u32string_view keys : kPickKeyNames) {
      // The extra 1 keeps a piece of the line between the pattern and the keys. With the pattern
      // "*.*", used is 6, so the 24-character text needs a width of at least 32 and the
      // 12-character one at least 20; below that no keys are shown.
      if (used + keys.size() + 1 <= static_cast<std::size_t>(width - 1)) {
        std::copy(keys.begin(), keys.end(), bottom.end() - 1 - static_cast<long>(keys.size()));
        break;
      }
    }
    surface_.Write(1, 1, top, attribute);
    for (int r = 2; r < area_.rows; ++r) {
      surface_.Write(r, 1, std::u32string(1, U'\u2502'), attribute);
      surface_.Write(r, width, std::u32string(1, U'\u2502'), attribute);
    }
    surface_.Write(area_.rows, 1, bottom, attribute);
  }

  WidgetSurface& surface_;
  std::string pattern_;
  Area area_;
  bool fitted_ = false;
};

// What the list does for a key; a character key not in the table jumps to
// the next entry beginning with it.
enum class PickAction {
  kUp,
  kDown,
  kPageUp,
  kPageDown,
  kFirst,
  kLast,
  kOpen,
  kParent,
  kEscape,
  kNothing
};

constexpr Key Code(KeyCode code) {
  return {code, 0};
}

// End of input acts as Escape, so the loop ends when no more keys can come. kResize is bound to
// kNothing because PickList has handled it by then, and an unbound key would beep.
constexpr KeyBinding<PickAction> kPickKeys[] = {
    {Code(KeyCode::kUp), PickAction::kUp},
    {Code(KeyCode::kDown), PickAction::kDown},
    {Code(KeyCode::kPageUp), PickAction::kPageUp},
    {Code(KeyCode::kPageDown), PickAction::kPageDown},
    {Code(KeyCode::kHome), PickAction::kFirst},
    {Code(KeyCode::kCtrlHome), PickAction::kFirst},
    {Code(KeyCode::kEnd), PickAction::kLast},
    {Code(KeyCode::kCtrlEnd), PickAction::kLast},
    {Code(KeyCode::kEnter), PickAction::kOpen},
    {Code(KeyCode::kBackspace), PickAction::kParent},
    {Code(KeyCode::kEscape), PickAction::kEscape},
    {Code(KeyCode::kEndOfInput), PickAction::kEscape},
    {Code(KeyCode::kResize), PickAction::kNothing},
};

// The next entry after `from` (wrapping round) whose name begins with
// `letter`, without regard to ASCII case; `from` itself when there is none.
std::size_t JumpToLetter(const PickFolder& folder, std::size_t from, char32_t letter) {
  const auto lower = [](char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; };
  const std::size_t count = folder.entries.size();
  // Starting at step 1 means that pressing the same letter again moves on to the next match. The
  // last step comes back to `from` itself, so a sole match stays selected.
  for (std::size_t step = 1; step <= count; ++step) {
    const std::size_t index = (from + step) % count;
    const std::string& name = folder.entries[index].name;
    if (!name.empty() && lower(static_cast<unsigned char>(name[0])) == lower(letter)) return index;
  }
  return from;
}

}  // namespace

// Positions are 1-based. The height is at least 3, a frame around one row, and the window ends
// above the screen's last row when there is space: on 10 rows the height is at most 8 and, at that
// height, top is at most 2. The width grows with the longest entry plus the frame, up to the
// screen's width. A window too wide for its usual left edge is centred: 60 of 80 columns puts left
// at 11 or less.
Area PickListArea(int rows, int columns, int longest) {
  const int height = std::max(3, std::min(kPickListArea.rows, rows - 2));
  const int top = std::max(1, std::min(kPickListArea.top, rows - height));
  const int width = std::max(std::min(std::max(longest + 2, kPickListArea.columns), columns), 3);
  const int left = std::max(1, std::min(kPickListArea.left, (columns - width) / 2 + 1));
  return {top, left, height, width};
}

PickFolder ListPickFolder(FileSystem& fs, const std::string& directory, std::string_view pattern) {
  PickFolder folder;
  folder.directory = WithSlash(directory);
  const std::optional<std::vector<DirEntry>> entries = fs.ListDirectory(folder.directory);
  if (!entries) {
    folder.status = PickFolder::Status::kUnreadable;
    return folder;
  }
  std::vector<PickEntry> folders;
  std::vector<PickEntry> files;
  for (const DirEntry& entry : *entries) {
    // Skips hidden names and also "." and "..", so the parent entry added below cannot appear
    // twice.
    if (entry.name.empty() || entry.name[0] == '.') continue;
    const bool is_folder = IsSubdirectory(entry);
    // The pattern applies to files alone; folders stay listed so that the user can move through
    // them.
    if (!is_folder && !MatchesWildcard(pattern, entry.name)) continue;
    (is_folder ? folders : files).push_back({entry.name, is_folder});
  }
  if (folder.directory != "/") folder.entries.push_back({"..", true});
  folder.entries.insert(folder.entries.end(), folders.begin(), folders.end());
  // Equals entries.size() when no file matches, so callers compare it with the size before using
  // it as an index.
  folder.first_file = folder.entries.size();
  folder.entries.insert(folder.entries.end(), files.begin(), files.end());
  // ".." is not counted, so a folder can be kEmpty and still hold one entry.
  folder.status =
      folders.empty() && files.empty() ? PickFolder::Status::kEmpty : PickFolder::Status::kReady;
  return folder;
}

// Returns a path ending in "/". For ".." the search starts before the final slash: in "/a/b/" it
// starts at index 3, finds the slash at 2 and gives "/a/". The root is returned first, as its
// single character would make size() - 2 wrap around.
std::string EnterFolder(const std::string& directory, const PickEntry& entry) {
  const std::string base = WithSlash(directory);
  if (entry.name != "..") return base + entry.name + "/";
  if (base == "/") return base;
  const std::size_t slash = base.rfind('/', base.size() - 2);
  return slash == std::string::npos ? std::string("/") : base.substr(0, slash + 1);
}

PickResult PickList(WidgetSurface& surface, FileSystem& fs, std::string_view spec) {
  // The folder and the pattern of the specification; a folder alone lists
  // every file in it.
  const std::size_t slash = spec.rfind('/');
  std::string directory(slash == std::string_view::npos ? "" : spec.substr(0, slash + 1));
  std::string pattern(slash == std::string_view::npos ? spec : spec.substr(slash + 1));
  if (pattern.empty()) pattern = "*.*";
  directory = WithSlash(ExpandPath(directory.empty() ? std::string_view(".") : directory));

  PickView view(surface, pattern);
  PickFolder folder = ListPickFolder(fs, directory, pattern);
  view.Fit(folder);
  // An empty folder ends the list only here, at the start; one entered later is shown with its
  // ".." so that the user can go back.
  switch (folder.status) {
    case PickFolder::Status::kReady:
      break;
    case PickFolder::Status::kEmpty:
      view.ShowReason(kNoFilesMessage);
      return {};
    case PickFolder::Status::kUnreadable:
      view.ShowReason(kCannotReadMessage);
      return {};
  }

  std::size_t page = static_cast<std::size_t>(view.visible_rows());
  std::size_t selected = folder.first_file < folder.entries.size() ? folder.first_file : 0;
  std::size_t top = 0;
  surface.HideCursor();
  for (;;) {
    if (selected < top) top = selected;
    // Scrolls just far enough to put the selection on the last visible row: with 10 rows and entry
    // 12 selected, top becomes 3.
    if (selected >= top + page) top = selected - page + 1;
    view.Draw(folder, top, selected);
    const Key key = surface.ReadKey();
    if (key.code == KeyCode::kResize) {
      // The caller repainted the screen: the window fits its new size.
      view.Fit(folder);
      page = static_cast<std::size_t>(view.visible_rows());
    }
    // The subtraction relies on the list having an entry, which holds because the first folder
    // must be kReady and an empty listing is turned down below.
    const std::size_t last = folder.entries.size() - 1;
    const std::optional<PickAction> action = ActionFor<PickAction>(kPickKeys, key);
    if (!action) {
      if (key.code == KeyCode::kChar) {
        selected = JumpToLetter(folder, selected, key.ch);
      } else {
        surface.Beep();
      }
      continue;
    }
    switch (*action) {
      case PickAction::kUp:
        if (selected > 0) --selected;
        break;
      case PickAction::kDown:
        if (selected < last) ++selected;
        break;
      case PickAction::kPageUp:
        // Compares before subtracting because the indexes are unsigned and would wrap below 0.
        selected = selected > page ? selected - page : 0;
        break;
      case PickAction::kPageDown:
        selected = std::min(selected + page, last);
        break;
      case PickAction::kFirst:
        selected = 0;
        break;
      case PickAction::kLast:
        selected = last;
        break;
      case PickAction::kEscape:
        return {PickStatus::kEscaped, {}};
      case PickAction::kNothing:
        break;
      case PickAction::kParent:
      case PickAction::kOpen: {
        // Backspace is treated as opening "..", even at the root, where that entry is not listed.
        // The entry is a copy because `folder` is replaced below while the name is still needed.
        const PickEntry entry =
            *action == PickAction::kParent ? PickEntry{"..", true} : folder.entries[selected];
        if (!entry.folder) return {PickStatus::kPicked, folder.directory + entry.name};
        const std::string previous = folder.directory;
        const std::string target = EnterFolder(folder.directory, entry);
        // Going up from the root leads to the root again, so nothing changes.
        if (target == previous) break;
        PickFolder next = ListPickFolder(fs, target, pattern);
        // The new listing stays in `next` until it has proved usable; on failure the old folder
        // and selection remain. Only the root can have no entries at all, since other readable
        // folders hold "..".
        if (next.status == PickFolder::Status::kUnreadable || next.entries.empty()) {
          view.ShowReason(next.status == PickFolder::Status::kUnreadable ? kCannotReadMessage
                                                                         : kNoFilesMessage);
          break;
        }
        folder = std::move(next);
        view.Fit(folder);
        page = static_cast<std::size_t>(view.visible_rows());
        selected = folder.first_file < folder.entries.size() ? folder.first_file : 0;
        // Back in the parent, the folder just left is selected.
        if (entry.name == "..") {
          // What `previous` has beyond `target`, less its final slash: going from "/a/b/" to "/a/"
          // gives "b".
          const std::string left =
              previous.substr(target.size(), previous.size() - target.size() - 1);
          for (std::size_t i = 0; i < folder.entries.size(); ++i) {
            if (folder.entries[i].folder && folder.entries[i].name == left) selected = i;
          }
        }
        // The top of the loop scrolls down from here if the selection lies below the window.
        top = 0;
        break;
      }
    }
  }
}

PickResult PickList(Screen& screen, FileSystem& fs, std::string_view spec) {
  TerminalWidgetSurface surface(screen);
  return PickList(surface, fs, spec);
}

}  // namespace wp::quorvel
