/*
 * Turns paths, wildcard specifications and list files into the files a program works on. A tree
 * walk lists a folder through FileSystem, filters the entries with Delivered, hands on the matches
 * and then descends into the subfolders. One set of device and inode pairs serves the whole
 * recursion, and the start folder has to be in it before the first listing. Folder texts are
 * joined to names without a separator, so each must be empty or end with "/". A failed Status ends
 * a walk at once, while a folder that cannot be listed is passed over.
 */
#include "runtime/file_sets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "runtime/case_map.h"
#include "runtime/file.h"

namespace wp {

namespace {

// `full` (absolute) with "." and ".." removed as text: for a name whose
// folder does not exist, where the file system has nothing to say.
std::string TextualPath(const std::string& full) {
  const bool trailing_slash = full.size() > 1 && full.back() == '/';
  std::vector<std::string> parts;
  std::size_t at = 0;
  // The bound takes in at == size, so a path ending in "/" gives one last empty part, dropped like
  // those of doubled slashes. "/a/../b//./c" leaves b and c, and so "/b/c".
  while (at <= full.size()) {
    std::size_t slash = full.find('/', at);
    if (slash == std::string::npos) slash = full.size();
    const std::string part = full.substr(at, slash - at);
    if (part == "..") {
      // At the root there is nothing to go back over, so "/../a" becomes "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  // Nothing left means the root, which must not get the trailing slash a second time.
  if (out.empty()) return "/";
  if (trailing_slash) out += '/';
  return out;
}

}  // namespace

std::string ExpandPath(std::string_view path, std::string_view current_directory) {
  std::string full;
  if (!path.empty() && path[0] == '/') {
    full = std::string(path);
  } else {
    full = std::string(current_directory);
    if (full.empty() || full.back() != '/') full += '/';
    full += path;
  }
  // The folder part as the file system resolves it: ".." after a link
  // leads to the parent of the link's target, not back over the link. The
  // last component stays as given (a wildcard, a file still to be made).
  std::string trimmed = full;
  // The slash comes off so that rfind finds the last real component: "/a/b/" divides into "/a/"
  // and "b". It is put back at the end.
  const bool trailing_slash = trimmed.size() > 1 && trimmed.back() == '/';
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  std::string folder = trimmed.substr(0, slash + 1);
  std::string last = trimmed.substr(slash + 1);
  // These two name a folder rather than a last component to keep, so the whole path goes to
  // realpath and nothing is appended afterwards.
  if (last == "." || last == "..") {
    folder = trimmed;
    last.clear();
  }
  char* real = ::realpath(folder.c_str(), nullptr);
  // One missing folder makes realpath fail as a whole, so no part is resolved then:
  // "/no/such/../x.txt" becomes "/no/x.txt" by text alone.
  if (real == nullptr) return TextualPath(full);
  std::string out = real;
  std::free(real);
  if (!last.empty()) {
    // realpath ends its result with a slash only for the root.
    if (out.back() != '/') out += '/';
    out += last;
  }
  if (trailing_slash && out.back() != '/') out += '/';
  return out;
}

std::string ExpandPath(std::string_view path) {
  std::string cwd;
  if (char* here = ::getcwd(nullptr, 0)) {
    cwd = here;
    std::free(here);
  } else {
    // The current folder is gone: a relative name is left relative, for the
    // system to resolve (and refuse), never taken from the root.
    return std::string(path);
  }
  return ExpandPath(path, cwd);
}

Result<std::string> CurrentDirectory() {
  char* here = ::getcwd(nullptr, 0);
  if (here == nullptr) {
    return FatalFailure(std::string("Cannot find the current folder: ") + std::strerror(errno));
  }
  std::string cwd = here;
  std::free(here);
  return cwd;
}

std::string FollowLink(const std::string& name) {
  struct stat link_info {};
  // lstat looks at the link itself, where stat would already have followed it.
  if (::lstat(name.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) return name;
  char* leads_to = ::realpath(name.c_str(), nullptr);
  if (leads_to == nullptr) return name;
  std::string target = leads_to;
  std::free(leads_to);
  return target;
}

// The three parts joined again give the path; WalkMatches and CollectIn rely on this when they
// rebuild the pattern from name and extension. "dir/a.b.c" gives "dir/", "a" and ".b.c", while
// ".profile" has an empty name and is all extension.
PathParts SplitPath(std::string_view path) {
  PathParts parts;
  const std::size_t slash = path.rfind('/');
  const std::size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
  parts.directory = std::string(path.substr(0, name_at));
  const std::string_view rest = path.substr(name_at);
  const std::size_t dot = rest.find('.');
  parts.name = std::string(rest.substr(0, dot));
  if (dot != std::string_view::npos) parts.extension = std::string(rest.substr(dot));
  return parts;
}

bool HasWildcard(std::string_view spec) {
  return spec.find_first_of("*?") != std::string_view::npos;
}

namespace {

bool GlobMatch(std::string_view p, std::string_view n) {
  // Iterative matcher with one backtrack point: linear in practice.
  std::size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  // `star` is the place of the latest "*", `mark` the end of the text it swallows so far. On a
  // mismatch that text grows by one character and matching resumes behind the star. "*ab" against
  // "aab": the first "a" fits, "b" fails on the second "a", the star then takes one character and
  // "ab" fits the rest.
  while (ni < n.size()) {
    // The star is tested before the plain comparison, or a "*" within the name itself would use it
    // up as an ordinary character.
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (pi < p.size() &&
               (p[pi] == '?' || UpcaseChar(static_cast<unsigned char>(p[pi])) ==
                                    UpcaseChar(static_cast<unsigned char>(n[ni])))) {
      ++pi;
      ++ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Any pattern left over needs more characters than the name has, as "a?" against "a".
  return pi == p.size();
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (GlobMatch(pattern, name)) return true;
  // "*.*" fails on "README" for want of a dot, then matches it as "*". The walks count on this
  // when they use "*.*" to take every folder name. The size test keeps the subtraction from
  // wrapping below zero.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return GlobMatch(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

bool SameFile(FileSystem& fs, const std::string& a, const std::string& b) {
  const auto ia = fs.Identify(a);
  const auto ib = fs.Identify(b);
  if (ia && ib) return *ia == *ib;
  // Without both identities, as for an output still to be made, the texts decide, letter case
  // included.
  return ExpandPath(a) == ExpandPath(b);
}

bool IsSubdirectory(const DirEntry& entry) {
  // Entering "." or ".." would keep a walk in place or lead it up out of its tree.
  return (entry.attributes & kAttrDirectory) != 0 && entry.name != "." && entry.name != "..";
}

namespace {

// Ordinary files are always delivered; hidden, system, volume-label and
// directory entries only when their bit is in the mask.
bool Delivered(const DirEntry& entry, std::string_view pattern, std::uint8_t mask) {
  constexpr std::uint8_t kSelective = kAttrHidden | kAttrSystem | kAttrVolumeLabel | kAttrDirectory;
  // Every selective bit of the entry must be in the mask: a hidden directory is held back by a
  // mask of kAttrDirectory alone. Read-only and archive are not selective, so they never hold an
  // entry back here.
  return (entry.attributes & kSelective & ~mask) == 0 && MatchesWildcard(pattern, entry.name);
}

}  // namespace

namespace {

std::optional<std::vector<DirEntry>> List(FileSystem& fs, const std::string& directory,
                                          EntryDetail detail) {
  return detail == EntryDetail::kKinds ? fs.ListKinds(directory) : fs.ListDirectory(directory);
}

}  // namespace

std::vector<DirEntry> SearchDirectory(FileSystem& fs, const std::string& directory,
                                      std::string_view pattern, std::uint8_t mask,
                                      EntryDetail detail) {
  std::vector<DirEntry> found;
  auto listing = List(fs, directory, detail);
  // To the caller a folder that cannot be listed looks the same as one without matches.
  if (!listing) return found;
  for (DirEntry& entry : *listing) {
    if (Delivered(entry, pattern, mask)) found.push_back(std::move(entry));
  }
  return found;
}

Status WalkMatches(FileSystem& fs, const std::string& spec, std::uint8_t mask,
                   const VisitEntry& visit, EntryDetail detail) {
  const PathParts parts = SplitPath(spec);
  // SearchDirectory takes the joined pattern as a view of a temporary, which works because its
  // result keeps no reference to the pattern.
  for (const DirEntry& entry :
       SearchDirectory(fs, parts.directory, parts.name + parts.extension, mask, detail)) {
    if (Status visited = visit(entry, parts.directory); !visited.ok()) return visited;
  }
  return {};
}

namespace {

using SeenDirectories = std::set<std::pair<std::uint64_t, std::uint64_t>>;

// Entries of one listing that a search of `pattern` with `mask` delivers.
Status VisitMatches(const std::vector<DirEntry>& listing, const std::string& directory,
                    std::string_view pattern, std::uint8_t mask, const VisitEntry& visit) {
  for (const DirEntry& entry : listing) {
    if (!Delivered(entry, pattern, mask)) continue;
    if (Status visited = visit(entry, directory); !visited.ok()) return visited;
  }
  return {};
}

// One directory's matches, then each subdirectory's matches and subtree.
// The directory is listed once for both searches.
Status WalkDirectory(FileSystem& fs, const std::string& directory, std::string_view pattern,
                     std::uint8_t mask, const VisitEntry& visit, SeenDirectories& seen,
                     const UnenterableFolder& unenterable, bool subfolder, EntryDetail detail) {
  const auto listing = List(fs, directory, detail);
  if (!listing) {
    // Only subfolders are reported; a start folder that cannot be listed ends the walk as a
    // success with nothing visited.
    if (subfolder && unenterable) unenterable(directory);
    return {};
  }
  if (Status visited = VisitMatches(*listing, directory, pattern, mask, visit); !visited.ok()) {
    return visited;
  }
  for (const DirEntry& entry : *listing) {
    // The caller's pattern and mask do not limit which folders are entered: a search for "*.txt"
    // still goes into "docs". This mask leaves out hidden and system folders.
    if (!IsSubdirectory(entry) || !Delivered(entry, "*.*", kAttrDirectory | kAttrArchive)) {
      continue;
    }
    // A linked folder may lead anywhere, out of the tree: as find does
    // without -L, it is not entered.
    if (entry.link) continue;
    const std::string sub = directory + entry.name + "/";
    // The identity is recorded before descending, so a folder met again below itself ends the
    // recursion. A folder that cannot be identified is walked all the same.
    if (auto id = fs.Identify(sub)) {
      if (!seen.insert({id->device, id->inode}).second) continue;
    }
    if (Status walked =
            WalkDirectory(fs, sub, pattern, mask, visit, seen, unenterable, true, detail);
        !walked.ok()) {
      return walked;
    }
  }
  return {};
}

}  // namespace

Status WalkTree(FileSystem& fs, const std::string& directory, std::string_view pattern,
                std::uint8_t mask, const VisitEntry& visit, const UnenterableFolder& unenterable,
                EntryDetail detail) {
  std::string dir = directory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  SeenDirectories seen;
  // An empty folder is identified as "./" but stays empty in `dir`, so names are delivered without
  // a "./" in front.
  if (auto id = fs.Identify(dir.empty() ? std::string("./") : dir)) {
    seen.insert({id->device, id->inode});
  }
  return WalkDirectory(fs, dir, pattern, mask, visit, seen, unenterable, false, detail);
}

namespace {

// What a walk of the rewriting tools carries from folder to folder.
struct CollectWalk {
  bool archive_only = false;
  bool tree = false;
  // The references point to the caller's objects, so this struct must not outlive the call to
  // CollectAndProcess.
  const std::function<Status(const std::string&)>& process;
  std::size_t budget = 0;
  SeenDirectories seen;
  const UnenterableFolder& unenterable;
  const SkippedFile& read_only;
};

Status CollectIn(FileSystem& fs, const std::string& spec, CollectWalk& walk, bool subfolder) {
  const PathParts parts = SplitPath(spec);
  const std::string pattern = parts.name + parts.extension;
  const auto listing = fs.ListDirectory(parts.directory);
  if (!listing) {
    if (subfolder && walk.unenterable) walk.unenterable(parts.directory);
    return {};
  }
  // Each name with whether it is read-only.
  std::vector<std::pair<std::string, bool>> names;
  std::size_t used = 0;
  for (const DirEntry& entry : *listing) {
    if (!Delivered(entry, pattern, 0)) continue;
    if (walk.archive_only && (entry.attributes & kAttrArchive) == 0) continue;
    // sizeof does not evaluate front(), so the empty vector does no harm here.
    used += entry.name.size() + sizeof(names.front());
    // The count starts anew in each folder and is checked before any of its files is processed.
    // Files of folders walked earlier have been processed by then.
    if (used > walk.budget) return FatalFailure("Too many files.");
    names.emplace_back(entry.name, (entry.attributes & kAttrReadOnly) != 0);
  }
  for (const auto& [name, read_only] : names) {
    if (read_only) {
      if (walk.read_only) walk.read_only(parts.directory + name);
      continue;
    }
    if (Status processed = walk.process(parts.directory + name); !processed.ok()) {
      return processed;
    }
  }
  // The names are let go before descending; otherwise every level of the recursion would hold up
  // to a full budget of them.
  names.clear();
  names.shrink_to_fit();
  if (!walk.tree) return {};
  for (const DirEntry& entry : *listing) {
    if (!Delivered(entry, "*.*", kAttrDirectory) || !IsSubdirectory(entry)) continue;
    // A linked folder may lead anywhere, out of the tree: as find does
    // without -L, it is not entered.
    if (entry.link) continue;
    const std::string sub = parts.directory + entry.name + "/";
    if (auto id = fs.Identify(sub)) {
      if (!walk.seen.insert({id->device, id->inode}).second) continue;
    }
    if (Status collected = CollectIn(fs, sub + pattern, walk, true); !collected.ok()) {
      return collected;
    }
  }
  return {};
}

}  // namespace

Status CollectAndProcess(FileSystem& fs, const std::string& spec, bool archive_only, bool tree,
                         const std::function<Status(const std::string&)>& process,
                         std::size_t budget, const UnenterableFolder& unenterable,
                         const SkippedFile& read_only) {
  CollectWalk walk{archive_only, tree, process, budget, {}, unenterable, read_only};
  const PathParts parts = SplitPath(spec);
  if (auto id = fs.Identify(parts.directory.empty() ? std::string("./") : parts.directory)) {
    walk.seen.insert({id->device, id->inode});
  }
  return CollectIn(fs, spec, walk, false);
}

bool IsPlainFile(FileSystem& fs, const std::string& name) {
  const auto entry = fs.Stat(name);
  if (!entry) return false;
  // A directory or a read-only file fails this test as well.
  return (entry->attributes & ~kAttrArchive) == 0;
}

std::vector<std::string> ParseListFile(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The cut comes before the blanks are trimmed, so leading blanks count: 10 blanks and 250
    // characters keep 245 characters. The "\r" is already off and does not count.
    if (line.size() > 255) line = line.substr(0, 255);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

Result<std::optional<std::vector<std::string>>> ReadListFile(const std::string& name,
                                                             std::size_t budget) {
  File file;
  // The outer Result is a success holding an empty optional, so the caller can tell this from a
  // failed read.
  if (!OpenForReading(name, file)) return std::optional<std::vector<std::string>>();
  std::string text;
  std::uint8_t buffer[8192];
  for (;;) {
    const auto n = file.Read(buffer);
    if (n < 0) return IoFailure(name, file.last_error());
    if (n == 0) break;
    // Checked before appending, so the text never grows past the budget; a file of exactly that
    // size still passes.
    if (text.size() + static_cast<std::size_t>(n) > budget) {
      return FatalFailure("Insufficient memory");
    }
    text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
  }
  return std::optional(ParseListFile(text));
}

}  // namespace wp
