// Turning file specifications into sequences of files: path expansion and
// splitting, wildcard matching, the same-file test, the callback tree walk,
// the collect-then-process walk of the rewriting tools, and list files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/failure.h"
#include "runtime/file_system.h"

namespace wp {

// Makes `path` absolute from `current_directory`, its folder part resolved
// as the file system resolves it (links followed, so ".." after a link goes
// to the parent of its target) and its last component kept as given. A
// folder that does not exist has its "." and ".." components removed as
// text. Letter case is kept; a trailing "/" stays.
std::string ExpandPath(std::string_view path, std::string_view current_directory);
// The same, from the process's current directory; a relative path stays
// as it is when that directory cannot be found.
std::string ExpandPath(std::string_view path);

// The process's current folder, absolute; when it cannot be found (it was
// removed, or lies deeper than a name can reach) a failure saying so, for
// relative names must never be taken from the root instead.
Result<std::string> CurrentDirectory();

// The file a symbolic link `name` leads to, absolute; any other name, or a
// link that leads nowhere, as it is.
std::string FollowLink(const std::string& name);

struct PathParts {
  std::string directory;  // up to and including the last "/"; empty when none
  std::string name;       // from there up to the first dot
  std::string extension;  // from that dot to the end, dot included
};
PathParts SplitPath(std::string_view path);

bool HasWildcard(std::string_view spec);

// Matches `name` against `pattern` with "*" and "?", without regard to
// letter case; a pattern ending in ".*" also matches names without a dot.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// True when the two names reach the same file: device and inode when both
// exist, otherwise the expanded texts.
bool SameFile(FileSystem& fs, const std::string& a, const std::string& b);

bool IsSubdirectory(const DirEntry& entry);

// What a search needs of each entry: all that FileSystem::ListDirectory
// gives, or names and kinds alone (FileSystem::ListKinds), which the host
// answers without asking each file.
enum class EntryDetail { kFull, kKinds };

// Entries of `directory` whose names match `pattern` and whose attributes are
// allowed by `mask`: ordinary files always, hidden, system, volume-label and
// directory entries only when their bit is in the mask. Sorted by name.
std::vector<DirEntry> SearchDirectory(FileSystem& fs, const std::string& directory,
                                      std::string_view pattern, std::uint8_t mask,
                                      EntryDetail detail = EntryDetail::kFull);

// Called with an entry and the directory it was found in (ending with "/");
// a failure stops the walk and is its result.
using VisitEntry = std::function<Status(const DirEntry&, const std::string&)>;

// One directory: every entry matching `spec` goes to `visit`.
Status WalkMatches(FileSystem& fs, const std::string& spec, std::uint8_t mask,
                   const VisitEntry& visit, EntryDetail detail = EntryDetail::kFull);

// Called with a subfolder (ending with "/") that a tree walk cannot enter;
// the walk goes on with the next one.
using UnenterableFolder = std::function<void(const std::string&)>;

// Depth first, pre-order: the directory's own matches of `pattern`, then
// for each subdirectory its matches followed by its whole subtree. Hidden
// directories and symbolic links to directories are not entered (the tree
// is the one below the folder named), and a directory reached twice is not
// walked again.
Status WalkTree(FileSystem& fs, const std::string& directory, std::string_view pattern,
                std::uint8_t mask, const VisitEntry& visit,
                const UnenterableFolder& unenterable = nullptr,
                EntryDetail detail = EntryDetail::kFull);

// Called with the full name of a file that a walk leaves alone, in its turn.
using SkippedFile = std::function<void(const std::string&)>;

// The walk of the rewriting tools. Collects the names of the ordinary files
// of one directory matching the specification (leaving out ones without the
// archive bit when `archive_only`), then hands each full name to `process`,
// or to `read_only` for a read-only file, which is never rewritten; then,
// with `tree`, does the same in every subdirectory. A subdirectory that is
// a symbolic link is not entered: the tree is the one below the folder
// named. The names of one directory may take up `budget` bytes; more fail
// the run with "Too many files.". A failure of `process` stops the walk too.
inline constexpr std::size_t kDefaultCollectBudget = 64u << 20;  // bytes of names per directory
Status CollectAndProcess(FileSystem& fs, const std::string& spec, bool archive_only, bool tree,
                         const std::function<Status(const std::string&)>& process,
                         std::size_t budget = kDefaultCollectBudget,
                         const UnenterableFolder& unenterable = nullptr,
                         const SkippedFile& read_only = nullptr);

// A single named input of the rewriting tools must exist and carry no
// attribute other than archive.
bool IsPlainFile(FileSystem& fs, const std::string& name);

// Reads a list file: one specification per line, at most 255 characters kept,
// blanks trimmed at both ends, empty lines skipped. Nothing when the file
// cannot be opened; a failing read fails the run, and so does a file of
// more than `budget` bytes (one that never ends, a device), with
// "Insufficient memory".
inline constexpr std::size_t kListFileBudget = 16u << 20;
Result<std::optional<std::vector<std::string>>> ReadListFile(const std::string& name,
                                                             std::size_t budget = kListFileBudget);
// The same over text already read (lines ending "\n" or "\r\n").
std::vector<std::string> ParseListFile(std::string_view text);

}  // namespace wp
