#include "runtime/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

namespace wp {

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), owned_(other.owned_), last_error_(other.last_error_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    owned_ = other.owned_;
    last_error_ = other.last_error_;
  }
  return *this;
}

File::~File() {
  Close();
}

std::ptrdiff_t File::Read(std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      last_error_ = errno;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::ptrdiff_t>(done);
}

bool File::Write(std::span<const std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::write(fd_, buffer.data() + done, buffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      last_error_ = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool File::Seek(std::uint64_t offset) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    last_error_ = errno;
    return false;
  }
  return true;
}

std::int64_t File::Tell() {
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) last_error_ = errno;
  return at;
}

std::int64_t File::Size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    last_error_ = errno;
    return -1;
  }
  return st.st_size;
}

bool File::Sync() {
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    last_error_ = errno;
    return false;
  }
  return true;
}

bool File::Close() {
  if (fd_ < 0) return true;
  const int fd = std::exchange(fd_, -1);
  if (!owned_) return true;
  if (::close(fd) != 0) {
    last_error_ = errno;
    return false;
  }
  return true;
}

namespace {

// The folder that holds the last component of `name`, opened for lookups
// only: the current folder's stand-in for a name the system takes whole.
class FolderOf {
 public:
  explicit FolderOf(const std::string& name) {
    if (name.size() < PATH_MAX) {
      last_ = name;
      return;
    }
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= name.size()) {
      std::size_t slash = name.find('/', at);
      if (slash == std::string::npos) slash = name.size();
      if (slash > at) parts.push_back(name.substr(at, slash - at));
      at = slash + 1;
    }
    if (parts.empty()) {
      last_ = name;
      return;
    }
    last_ = parts.back();
    parts.pop_back();
    fd_ = ::open(name[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& part : parts) {
      if (fd_ < 0) return;
      const int next = ::openat(fd_, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      const int error = errno;
      ::close(fd_);
      fd_ = next;
      errno = error;
    }
  }
  ~FolderOf() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderOf(const FolderOf&) = delete;
  FolderOf& operator=(const FolderOf&) = delete;

  bool ok() const { return fd_ != -1; }
  int fd() const { return fd_; }
  const std::string& last() const { return last_; }

 private:
  int fd_ = AT_FDCWD;
  std::string last_;
};

}  // namespace

int OpenAnyLength(const std::string& name, int flags, unsigned mode) {
  const FolderOf folder(name);
  if (!folder.ok()) return -1;
  return ::openat(folder.fd(), folder.last().c_str(), flags, static_cast<mode_t>(mode));
}

int StatAnyLength(const std::string& name, struct stat& st) {
  const FolderOf folder(name);
  if (!folder.ok()) return -1;
  return ::fstatat(folder.fd(), folder.last().c_str(), &st, 0);
}

int AccessAnyLength(const std::string& name, int mode) {
  const FolderOf folder(name);
  if (!folder.ok()) return -1;
  return ::faccessat(folder.fd(), folder.last().c_str(), mode, 0);
}

bool OpenWithoutWaiting(const std::string& name, int flags, File& file, struct stat* info) {
  const int fd = OpenAnyLength(name, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat own {};
  struct stat& st = info != nullptr ? *info : own;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return false;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  file = File(fd);
  return true;
}

bool OpenForReading(const std::string& name, File& file) {
  if (name.empty()) {
    file = File(STDIN_FILENO, /*owned=*/false);
    return true;
  }
  return OpenWithoutWaiting(name, O_RDONLY, file);
}

bool OpenForWriting(const std::string& name, File& file) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  file = File(fd);
  return true;
}

bool OpenForReadingWithRetry(const std::string& name, File& file, struct stat* info) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenWithoutWaiting(name, O_RDONLY, file, info)) return true;
    if (errno == ENOENT || errno == EISDIR || errno == ENOTDIR || errno == ELOOP) return false;
  }
  return false;
}

DocumentOpen OpenDocumentForReading(const std::string& name, File& file, struct stat* info) {
  struct stat own {};
  struct stat& st = info != nullptr ? *info : own;
  if (!OpenForReadingWithRetry(name, file, &st)) return DocumentOpen::kFailed;
  if (!S_ISREG(st.st_mode)) {
    file = File();
    return DocumentOpen::kNotRegular;
  }
  return DocumentOpen::kOpened;
}

}  // namespace wp
