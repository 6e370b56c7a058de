#include "runtime/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "runtime/file.h"

namespace wp {
namespace {

constexpr long kMsdosSuperMagic = 0x4d44;

std::uint8_t AttributesOf(const std::string& path, const std::string& name, const struct stat& st,
                          bool on_fat) {
  std::uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= kAttrDirectory;
  if ((st.st_mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.') attr |= kAttrHidden;
  if (!on_fat) return static_cast<std::uint8_t>(attr | kAttrArchive);
  const int fd = OpenAnyLength(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return static_cast<std::uint8_t>(attr | kAttrArchive);
  std::uint32_t fat = 0;
  if (::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &fat) == 0) {
    attr |=
        static_cast<std::uint8_t>(fat & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive));
  } else {
    attr |= kAttrArchive;
  }
  ::close(fd);
  return attr;
}

bool IsOnFat(const std::string& path) {
  struct statfs fs {};
  return ::statfs(path.c_str(), &fs) == 0 && fs.f_type == kMsdosSuperMagic;
}

std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

DirEntry EntryFrom(const std::string& path, const std::string& name, const struct stat& st,
                   bool on_fat) {
  DirEntry e;
  e.name = name;
  e.size = static_cast<std::uint64_t>(st.st_size);
  e.packed_time = PackDosTime(st.st_mtime);
  e.attributes = AttributesOf(path, name, st, on_fat);
  return e;
}

// The kind of entry `de` from the listing alone: 1 for a directory, 0 for
// anything else, -1 when the listing does not tell (a link, or a file
// system that gives no types).
int DirectoryFromType(const dirent& de) {
  switch (de.d_type) {
    case DT_DIR:
      return 1;
    case DT_LNK:
    case DT_UNKNOWN:
      return -1;
    default:
      return 0;
  }
}

class HostFs final : public FileSystem {
 public:
  std::optional<std::vector<DirEntry>> ListDirectory(const std::string& directory) override {
    return List(directory, /*kinds_only=*/false);
  }

  std::optional<std::vector<DirEntry>> ListKinds(const std::string& directory) override {
    return List(directory, /*kinds_only=*/true);
  }

  std::optional<DirEntry> Stat(const std::string& path) override {
    struct stat st {};
    if (path.empty() || StatAnyLength(path, st) != 0) return std::nullopt;
    return EntryFrom(path, BaseName(path), st, IsOnFat(path));
  }

  std::optional<FileIdentity> Identify(const std::string& path) override {
    struct stat st {};
    if (path.empty() || StatAnyLength(path, st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
  }

 private:
  // With `kinds_only`, an entry whose type the listing gives is not asked
  // about (FAT keeps hidden and system bits in each file: asked always).
  static std::optional<std::vector<DirEntry>> List(const std::string& directory, bool kinds_only) {
    const std::string dir = directory.empty() ? std::string("./") : directory;
    // Entered folder by folder when the name is too long for one call, so
    // that the depth of a tree does not matter.
    const int fd = OpenAnyLength(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
      ::close(fd);
      return std::nullopt;
    }
    struct statfs fs {};
    const bool on_fat = ::fstatfs(fd, &fs) == 0 && fs.f_type == kMsdosSuperMagic;
    std::vector<DirEntry> entries;
    const std::string prefix = dir.back() == '/' ? dir : dir + "/";
    while (const dirent* de = ::readdir(d)) {
      const std::string name = de->d_name;
      if (name == "." || name == "..") continue;
      const int kind = kinds_only && !on_fat ? DirectoryFromType(*de) : -1;
      if (kind >= 0) {
        DirEntry e;
        e.name = name;
        e.attributes = static_cast<std::uint8_t>(kAttrArchive | (kind == 1 ? kAttrDirectory : 0) |
                                                 (name[0] == '.' ? kAttrHidden : 0));
        entries.push_back(std::move(e));
        continue;
      }
      const std::string path = prefix + name;
      struct stat st {};
      // Relative to the open directory: no walk of the whole path per entry.
      if (::fstatat(::dirfd(d), de->d_name, &st, 0) != 0) continue;  // dangling link
      bool link = de->d_type == DT_LNK;
      if (de->d_type == DT_UNKNOWN) {
        struct stat own {};
        link = ::fstatat(::dirfd(d), de->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISLNK(own.st_mode);
      }
      entries.push_back(EntryFrom(path, name, st, on_fat));
      entries.back().link = link;
    }
    ::closedir(d);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
  }
};

}  // namespace

FileSystem& HostFileSystem() {
  static HostFs fs;
  return fs;
}

std::uint32_t PackDosTime(std::int64_t seconds_since_epoch) {
  const std::time_t t = static_cast<std::time_t>(seconds_since_epoch);
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) return 0x00210000u;
  // The packed year has 7 bits: 2107-12-31 23:59:58 is the latest moment.
  if (tm.tm_year - 80 > 127) return 0xFF9FBF7Du;
  const std::uint32_t date =
      static_cast<std::uint32_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  const std::uint32_t time =
      static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return (date << 16) | time;
}

}  // namespace wp
