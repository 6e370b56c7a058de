#include "runtime/replacement_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/file_sets.h"

namespace wp {
namespace {

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Flushes a directory entry change to the disk; best effort, as some file
// systems cannot sync a directory.
void SyncDirectory(int folder) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Gives `name` the name `backup` as well, both in `folder`, without ever
// replacing a file that took that name meanwhile. A hard link keeps the
// file under its own name until the new file replaces it; file systems
// without links (FAT) get an exclusive rename. Sets `moved` when `name` is
// gone.
bool MakeBackup(int folder, const std::string& name, const std::string& backup, bool& moved) {
  moved = false;
  if (::linkat(folder, name.c_str(), folder, backup.c_str(), 0) == 0) return true;
  if (errno == EEXIST) return false;
  if (::renameat2(folder, name.c_str(), folder, backup.c_str(), RENAME_NOREPLACE) == 0) {
    moved = true;
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st {};
  if (::fstatat(folder, backup.c_str(), &st, 0) == 0 && !S_ISDIR(st.st_mode)) {
    errno = EEXIST;
    return false;
  }
  if (::renameat(folder, name.c_str(), folder, backup.c_str()) != 0) return false;
  moved = true;
  return true;
}

// The last component of a name.
std::string LastComponent(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Makes a new file of a fresh ".wputils-" name in `folder`, as mkostemp
// would, but relative to the folder so that its depth does not matter.
int MakeTemporary(int folder, std::string& base) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
      const unsigned long mix = static_cast<unsigned long>(::getpid()) * 7919u +
                                static_cast<unsigned long>(::time(nullptr)) +
                                static_cast<unsigned long>(attempt) * 104729u;
      for (std::size_t k = 0; k < sizeof random; ++k) {
        random[k] = static_cast<unsigned char>(mix >> (k * 5));
      }
    }
    base = ".wputils-";
    for (unsigned char r : random) base += kLetters[r % (sizeof kLetters - 1)];
    const int fd = ::openat(folder, base.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Where the name leads through its symbolic links: the file at the end of
// the chain, whether or not it exists yet (a link that leads nowhere names
// the file to be made there), or the name itself when it is no link. Empty
// for a chain that does not end (a loop).
std::string LinkDestination(const std::string& name) {
  constexpr int kMostLinks = 40;  // as the system follows them
  std::string at = name;
  for (int followed = 0; followed <= kMostLinks; ++followed) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::vector<char> text(PATH_MAX);
    const ssize_t n = ::readlink(at.c_str(), text.data(), text.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) return {};
    const std::string target(text.data(), static_cast<std::size_t>(n));
    // A relative link is read from the folder that holds it.
    at = target[0] == '/' ? target : SplitPath(at).directory + target;
  }
  return {};
}

}  // namespace

bool ReplacementFile::Create(const std::string& name, const ReplacementOptions& options) {
  Discard();
  name_ = name;
  target_ = options.follow_link ? LinkDestination(name) : name;
  sync_file_ = options.sync_file;
  flushed_ = false;
  if (name.empty() || name.back() == '/' || target_.empty()) return false;
  mode_t mode = 0666 & ~CurrentUmask();
  struct stat existing {};
  const bool exists = StatAnyLength(target_, existing) == 0;
  replaces_ = exists;
  if (exists) {
    if (S_ISDIR(existing.st_mode)) return false;
    if (options.write_into_special && !S_ISREG(existing.st_mode)) return OpenDirect();
    mode = existing.st_mode & 07777;
  }

  const std::string full = ExpandPath(target_);
  directory_ = SplitPath(full).directory;
  target_base_ = LastComponent(full);
  folder_ = File(OpenAnyLength(directory_.empty() ? std::string(".") : directory_,
                               O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder_.is_open()) return false;
  if (exists && ::faccessat(folder_.fd(), target_base_.c_str(), W_OK, 0) != 0) return false;
  std::string base;
  const int fd = MakeTemporary(folder_.fd(), base);
  if (fd < 0) return false;
  temporary_base_ = base;
  temporary_ = directory_ + base;
  undo_.ArmRemove(temporary_);
  file_ = File(fd);
  // The owner first: a change of owner clears the set-user-ID and
  // set-group-ID bits that the mode may give back.
  if (options.keep_owner && exists && ::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
    // Not the owner of the file: the new one stays ours, with its mode.
  }
  if (::fchmod(fd, mode) != 0) {
    Discard();
    return false;
  }
  return true;
}

bool ReplacementFile::OpenDirect() {
  if (!OpenWithoutWaiting(target_, O_WRONLY, file_)) return false;
  direct_ = true;
  return true;
}

Status ReplacementFile::SetTimes(const timespec (&times)[2]) {
  if (::futimens(file_.fd(), times) != 0) return IoFailure(name_, errno);
  return {};
}

bool ReplacementFile::SyncFile() {
  if (sync_file_) return sync_file_(file_);
  if (file_.Sync()) return true;
  errno = file_.last_error();
  return false;
}

bool ReplacementFile::RenameOntoNewName() {
  const int folder = folder_.fd();
  if (::renameat2(folder, temporary_base_.c_str(), folder, target_base_.c_str(),
                  RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // No exclusive rename on this file system: it counts as taken, so that
  // the file is flushed and the plain rename used.
  errno = EEXIST;
  return false;
}

Status ReplacementFile::Flush() {
  if (direct_ || flushed_ || temporary_.empty()) return {};
  if (!SyncFile()) return IoFailure(name_, errno);
  flushed_ = true;
  return {};
}

Status ReplacementFile::Commit(const std::string& backup) {
  if (direct_) {
    direct_ = false;
    if (!file_.Close()) return IoFailure(name_, file_.last_error());
    return {};
  }
  if (backup.empty() && !replaces_) {
    // A new name: no flush, unless a file has taken the name meanwhile.
    if (RenameOntoNewName()) {
      undo_.Disarm();
      temporary_.clear();
      if (!file_.Close()) {
        // The new file is not whole: its name goes again.
        const int error = file_.last_error();
        ::unlinkat(folder_.fd(), target_base_.c_str(), 0);
        folder_.Close();
        return IoFailure(name_, error);
      }
      folder_.Close();
      return {};
    }
    if (errno != EEXIST) return IoFailure(name_, errno);
  }
  if (!flushed_ && !SyncFile()) return IoFailure(name_, errno);
  if (!file_.Close()) return IoFailure(name_, file_.last_error());
  if (!backup.empty()) {
    bool moved = false;
    // The backup is named beside the file it keeps.
    const std::string backup_base = LastComponent(backup);
    const int folder = folder_.fd();
    if (!MakeBackup(folder, target_base_, backup_base, moved)) return IoFailure(name_, errno);
    if (::renameat(folder, temporary_base_.c_str(), folder, target_base_.c_str()) != 0) {
      const int error = errno;
      if (moved) {
        ::renameat(folder, backup_base.c_str(), folder, target_base_.c_str());
      } else {
        ::unlinkat(folder, backup_base.c_str(), 0);
      }
      return IoFailure(name_, error);
    }
  } else if (::renameat(folder_.fd(), temporary_base_.c_str(), folder_.fd(),
                        target_base_.c_str()) != 0) {
    return IoFailure(name_, errno);
  }
  undo_.Disarm();
  temporary_.clear();
  SyncDirectory(folder_.fd());
  folder_.Close();
  return {};
}

void ReplacementFile::Discard() {
  file_.Close();
  direct_ = false;
  if (temporary_.empty()) return;
  // The step that a signal would run, run now (safe from the signal).
  undo_.Disarm();
  ::unlinkat(folder_.fd(), temporary_base_.c_str(), 0);
  temporary_.clear();
  folder_.Close();
}

namespace {

// The lock file's name for the file `target`: its name followed by
// ".lock" when that fits in one name of the folder; otherwise as much of
// its name as leaves room (cut between characters), a hash of the whole
// name and ".lock", so that a name of any length has its lock and every
// run for it finds the same one.
std::string LockNameFor(const std::string& target) {
  constexpr std::string_view kSuffix = ".lock";
  constexpr std::size_t kLongestName = NAME_MAX;
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = target.substr(folder.size());
  if (name.size() + kSuffix.size() <= kLongestName) return target + std::string(kSuffix);
  std::uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
  for (const char c : name) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  char hex[18];
  std::snprintf(hex, sizeof hex, ".%016llx", static_cast<unsigned long long>(hash));
  std::size_t keep = kLongestName - kSuffix.size() - (sizeof hex - 1);
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return folder + name.substr(0, keep) + hex + std::string(kSuffix);
}

// Opens the lock file for `target`, making it when it is not there yet.
// One another user made, which this user may not write, is opened for
// reading: flock takes a descriptor of either kind. A new one is as open
// to others as the file it guards, so that whoever may replace that file
// may take its lock.
int OpenLockFile(const std::string& lock_name, const std::string& target) {
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW;
  for (int attempt = 0; attempt < 10; ++attempt) {
    int fd = OpenAnyLength(lock_name, O_RDWR | kFlags);
    if (fd >= 0) return fd;
    if (errno == EACCES || errno == EPERM || errno == EROFS) {
      return OpenAnyLength(lock_name, O_RDONLY | kFlags);
    }
    if (errno != ENOENT) return -1;
    fd = OpenAnyLength(lock_name, O_RDWR | O_CREAT | O_EXCL | kFlags, 0666);
    if (fd >= 0) {
      struct stat guarded {};
      if (::stat(target.c_str(), &guarded) == 0 && S_ISREG(guarded.st_mode)) {
        ::fchmod(fd, guarded.st_mode & 0666);
      }
      return fd;
    }
    if (errno != EEXIST) return -1;  // made by another run meanwhile: opened next time
  }
  return -1;
}

}  // namespace

bool UpdateLock::Acquire(const std::string& name, std::chrono::milliseconds timeout) {
  // Where the name's links lead; a name that does not exist yet as itself.
  std::string target = name;
  if (char* resolved = ::realpath(name.c_str(), nullptr); resolved != nullptr) {
    target = resolved;
    ::free(resolved);
  }
  lock_name_ = LockNameFor(target);
  const int fd = OpenLockFile(lock_name_, target);
  if (fd < 0) return false;
  file_ = File(fd);
  // Asked again every few milliseconds rather than waited for in the
  // system, so that the wait has its limit without a timer signal.
  constexpr auto kPause = std::chrono::milliseconds(20);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      errno = EWOULDBLOCK;
      return false;
    }
    std::this_thread::sleep_for(kPause);
  }
  return true;
}

}  // namespace wp
