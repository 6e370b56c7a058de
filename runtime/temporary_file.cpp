/*
 * Creates, removes or releases a temporary file, setting path_ and the pending name kept by the
 * interrupt code together and clearing them together.
 */
#include "runtime/temporary_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "runtime/interrupt.h"

namespace wp {

bool TemporaryFile::Create(const std::string& directory, const std::string& name_prefix) {
  const std::string pattern = directory + name_prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return false;
  path_ = buffer.data();
  SetPendingTemporaryFile(path_);
  file = File(fd);
  return true;
}

void TemporaryFile::Discard() {
  file.Close();
  // An empty path_ means nothing to remove, so a second Discard, or the destructor after
  // Committed, unlinks nothing.
  if (!path_.empty()) {
    ::unlink(path_.c_str());
    path_.clear();
    ClearPendingTemporaryFile();
  }
}

void TemporaryFile::Committed() {
  path_.clear();
  ClearPendingTemporaryFile();
}

}  // namespace wp
