#include "runtime/rewrite_guard.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace wp {
namespace {

bool SameInode(const struct stat& st, const FileSnapshot& snapshot) {
  return static_cast<std::uint64_t>(st.st_dev) == snapshot.device &&
         static_cast<std::uint64_t>(st.st_ino) == snapshot.inode;
}

// True when `name` leads to the file open as `fd`.
bool NameLeadsTo(const std::string& name, int fd) {
  struct stat open_file {};
  struct stat named {};
  return ::fstat(fd, &open_file) == 0 && StatAnyLength(name, named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace

bool TakeSnapshot(int fd, FileSnapshot& snapshot) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  snapshot.device = static_cast<std::uint64_t>(st.st_dev);
  snapshot.inode = static_cast<std::uint64_t>(st.st_ino);
  snapshot.size = st.st_size;
  snapshot.modified_seconds = st.st_mtim.tv_sec;
  snapshot.modified_nanoseconds = st.st_mtim.tv_nsec;
  snapshot.links = static_cast<std::uint64_t>(st.st_nlink);
  snapshot.regular = S_ISREG(st.st_mode);
  return true;
}

bool Unchanged(const std::string& name, int fd, const FileSnapshot& before) {
  if (!before.regular) return true;
  struct stat now {};
  struct stat named {};
  return ::fstat(fd, &now) == 0 && SameInode(now, before) && now.st_size == before.size &&
         now.st_mtim.tv_sec == before.modified_seconds &&
         now.st_mtim.tv_nsec == before.modified_nanoseconds && StatAnyLength(name, named) == 0 &&
         SameInode(named, before);
}

LockOutcome LockInput(const std::string& name, File& file, bool exclusive,
                      std::chrono::milliseconds timeout) {
  // Asked again every few milliseconds rather than waited for in the
  // system, so that the wait has its limit without a timer signal.
  constexpr auto kPause = std::chrono::milliseconds(20);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const int kind = exclusive ? LOCK_EX : LOCK_SH;
  for (;;) {
    if (::flock(file.fd(), kind | LOCK_NB) == 0) {
      if (NameLeadsTo(name, file.fd())) return LockOutcome::kLocked;
      // Replaced while we waited: the new file is the one to work on.
      if (OpenDocumentForReading(name, file) != DocumentOpen::kOpened) return LockOutcome::kFailed;
      if (std::chrono::steady_clock::now() >= deadline) return LockOutcome::kBusy;
      continue;
    }
    // Some network file systems refuse the lock (an exclusive one on a
    // file open for reading): the check before the rename still holds.
    if (errno != EWOULDBLOCK && errno != EINTR) return LockOutcome::kNoLocks;
    if (std::chrono::steady_clock::now() >= deadline) return LockOutcome::kBusy;
    std::this_thread::sleep_for(kPause);
  }
}

std::chrono::milliseconds InputLockTimeout() {
  constexpr long kDefaultSeconds = 60;
  long seconds = kDefaultSeconds;
  if (const char* text = std::getenv("WPUTILS_LOCK_TIMEOUT"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno == 0 && *end == '\0' && value >= 0 && value <= 24L * 3600) seconds = value;
  }
  return std::chrono::seconds(seconds);
}

}  // namespace wp
