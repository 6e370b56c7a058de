// The output of veltrak: written under a temporary name in the output's
// directory and renamed to the output name only once it is complete, so
// that a run that stops early leaves no partial file under that name and an
// existing output file is replaced only at the last step.
#pragma once

#include <string>

#include "runtime/file.h"
#include "runtime/temporary_file.h"

namespace wp::veltrak {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file when it was neither committed nor discarded.
  ~OutputFile();

  // Creates the temporary file for `name`. False, with the error number in
  // error(), when the output cannot be created: its directory cannot be
  // written, or `name` is a directory or a file that may not be written.
  // A name that is a symbolic link writes the file the link leads to. An
  // existing name that is no regular file (a device, a named pipe) cannot be
  // replaced by renaming: it is opened and written directly.
  bool Create(const std::string& name);

  File& file() { return direct_ ? direct_file_ : temporary_.file; }
  int error() const { return error_; }

  // Closes the temporary file and renames it to the output name (a device
  // or pipe written directly is only closed). False, with error(), when
  // closing or renaming fails; the temporary file is then removed.
  bool Commit();
  // Closes and removes the temporary file.
  void Discard();

 private:
  bool OpenDirect();

  TemporaryFile temporary_;
  File direct_file_;  // a device or pipe written in place
  bool direct_ = false;
  std::string final_;
  int error_ = 0;
};

}  // namespace wp::veltrak
