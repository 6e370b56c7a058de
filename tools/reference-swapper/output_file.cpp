#include "tools/reference-swapper/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace wp::veltrak {
namespace {

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

OutputFile::~OutputFile() {
  Discard();
}

bool OutputFile::Create(const std::string& name) {
  final_ = name;
  struct stat link_info {};
  if (lstat(name.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    // Write where the link leads, as opening the name would; the link stays.
    if (char* target = realpath(name.c_str(), nullptr)) {
      final_ = target;
      std::free(target);
    }
  }
  mode_t mode = 0666 & ~CurrentUmask();
  struct stat existing {};
  if (stat(final_.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) {
      error_ = EISDIR;
      return false;
    }
    if (access(final_.c_str(), W_OK) != 0) {
      error_ = errno;
      return false;
    }
    if (!S_ISREG(existing.st_mode)) return OpenDirect();
    mode = existing.st_mode & 07777;
  }
  const std::size_t slash = final_.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : final_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? final_ : final_.substr(slash + 1);
  if (!temporary_.Create(directory, "." + base + ".veltrak-")) {
    error_ = errno;
    return false;
  }
  if (fchmod(temporary_.file.fd(), mode) != 0) {
    error_ = errno;
    temporary_.Discard();
    return false;
  }
  return true;
}

bool OutputFile::OpenDirect() {
  // Opened without waiting: a named pipe that nobody reads cannot hold the
  // run; it is reported as an output that cannot be created.
  const int fd = open(final_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error_ = errno;
    close(fd);
    return false;
  }
  direct_file_ = File(fd);
  direct_ = true;
  return true;
}

bool OutputFile::Commit() {
  if (direct_) {
    direct_ = false;
    if (direct_file_.Close()) return true;
    error_ = direct_file_.last_error();
    return false;
  }
  if (temporary_.path().empty()) return false;
  if (!temporary_.file.Close()) {
    error_ = temporary_.file.last_error();
    Discard();
    return false;
  }
  if (rename(temporary_.path().c_str(), final_.c_str()) != 0) {
    error_ = errno;
    Discard();
    return false;
  }
  temporary_.Committed();
  return true;
}

void OutputFile::Discard() {
  direct_file_.Close();
  temporary_.Discard();
}

}  // namespace wp::veltrak
