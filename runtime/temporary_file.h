// A new file while it is being written: a hidden name beside its final
// name, removed unless it is given that final name. While it exists it is
// also removed when the program is stopped by Ctrl-C or a termination
// request; an error exit must call Discard first, since exit() runs no
// destructors.
#pragma once

#include <string>

#include "runtime/file.h"

namespace wp {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { Discard(); }

  // Creates `directory` + `name_prefix` + six random characters, readable
  // and writable by the owner only. False with errno set on failure.
  bool Create(const std::string& directory, const std::string& name_prefix);
  // Closes and removes the file.
  void Discard();
  // The file now has its final name (renamed by the caller): nothing is
  // left to remove.
  void Committed();
  const std::string& path() const { return path_; }

  File file;

 private:
  std::string path_;
};

}  // namespace wp
