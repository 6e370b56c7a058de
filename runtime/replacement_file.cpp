#include "runtime/replacement_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
void SyncDirectory(const std::string& directory) {
  const int fd =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Gives `name` the name `backup` as well, without ever replacing a file
// that took that name meanwhile. A hard link keeps the file under its own
// name until the new file replaces it; file systems without links (FAT)
// get an exclusive rename. Sets `moved` when `name` is gone.
bool MakeBackup(const std::string& name, const std::string& backup, bool& moved) {
  moved = false;
  if (::link(name.c_str(), backup.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  if (::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) == 0) {
    moved = true;
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st {};
  if (::stat(backup.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    errno = EEXIST;
    return false;
  }
  if (::rename(name.c_str(), backup.c_str()) != 0) return false;
  moved = true;
  return true;
}

}  // namespace

bool ReplacementFile::Create(const std::string& name, const ReplacementOptions& options) {
  Discard();
  name_ = target_ = name;
  if (name.empty() || name.back() == '/') return false;
  struct stat link_info {};
  if (options.follow_link && ::lstat(name.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    if (char* leads_to = ::realpath(name.c_str(), nullptr)) {
      target_ = leads_to;
      ::free(leads_to);
    }
  }
  mode_t mode = 0666 & ~CurrentUmask();
  struct stat existing {};
  const bool exists = ::stat(target_.c_str(), &existing) == 0;
  if (exists) {
    if (S_ISDIR(existing.st_mode) || ::access(target_.c_str(), W_OK) != 0) return false;
    if (options.write_into_special && !S_ISREG(existing.st_mode)) return OpenDirect();
    mode = existing.st_mode & 07777;
  }

  directory_ = SplitPath(ExpandPath(target_)).directory;
  const std::string pattern = directory_ + ".wputils-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return false;
  temporary_ = buffer.data();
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

Status ReplacementFile::Commit(const std::string& backup) {
  if (direct_) {
    direct_ = false;
    if (!file_.Close()) return IoFailure(name_, file_.last_error());
    return {};
  }
  if (!file_.Sync() || !file_.Close()) return IoFailure(name_, file_.last_error());
  if (!backup.empty()) {
    bool moved = false;
    if (!MakeBackup(target_, backup, moved)) return IoFailure(name_, errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      const int error = errno;
      if (moved) {
        ::rename(backup.c_str(), target_.c_str());
      } else {
        ::unlink(backup.c_str());
      }
      return IoFailure(name_, error);
    }
  } else if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    return IoFailure(name_, errno);
  }
  undo_.Disarm();
  temporary_.clear();
  SyncDirectory(directory_);
  return {};
}

void ReplacementFile::Discard() {
  file_.Close();
  direct_ = false;
  if (temporary_.empty()) return;
  // The step that a signal would run, run now (safe from the signal).
  if (undo_.armed()) {
    undo_.Run();
  } else {
    ::unlink(temporary_.c_str());
  }
  temporary_.clear();
}

}  // namespace wp
