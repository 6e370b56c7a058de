// A new file that appears under its name only once it is complete: written
// under a temporary name in the folder of its final name, then renamed into
// place, so that no failure leaves a document missing from its own name or
// a half-written file under it. The rewriting tools replace their input
// this way (with or without a backup) or write a new file; veltrak writes
// its output.
//
// When the rename replaces a file (the input rewritten in place, an output
// name that already holds a file), the new file is flushed to the disk
// first: a crash must never leave the name with neither the old content nor
// the new. A new name replaces nothing, so the new file takes it without
// that flush, as `cp` writes a copy: the rename refuses to replace a file,
// and should one have taken the name meanwhile the flush is made after all.
//
// Until it is in place the temporary file is removed when the object goes
// (on every way out of the run) and when the program is stopped by a signal.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <string>

#include "runtime/failure.h"
#include "runtime/file.h"
#include "runtime/interrupt.h"

namespace wp {

struct ReplacementOptions {
  // A name that is a symbolic link: the file it leads to is replaced, or
  // made when the link leads nowhere yet, and the link stays, as an open
  // for writing would do.
  bool follow_link = false;
  // A name that is a device or a named pipe cannot be replaced by renaming:
  // it is opened without waiting (a pipe that nobody reads cannot hold the
  // run) and written directly.
  bool write_into_special = false;
  // The new file gets the owner of the file it replaces where the system
  // lets us; otherwise it is ours, with that file's mode.
  bool keep_owner = false;
  // Flushes the new file to the disk before it replaces another; false with
  // errno set when it fails. Empty for File::Sync; tests count and fail the
  // flushes through it.
  std::function<bool(File&)> sync_file;
};

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() { Discard(); }

  // Opens the new file for `name`, with the mode of the file it replaces
  // or, for a new name, the mode a new file gets. False when no file can be
  // made under the name: it is empty or ends with "/", it is a directory or
  // a file that may not be written, or its folder takes no new file.
  bool Create(const std::string& name, const ReplacementOptions& options = {});

  File& file() { return file_; }

  // Gives the new file the access and modification times `times`.
  Status SetTimes(const timespec (&times)[2]);

  // Flushes the new file to the disk ahead of Commit, which then does not
  // flush it again: a caller that checks something just before the rename
  // keeps the flush's wait out of the gap between its check and the rename.
  Status Flush();

  // Closes the new file and renames it to its name, flushed to the disk
  // first when it replaces a file (see above). With `backup`, the file under the name gets that
  // name as well first (a hard link, or where the file system has none an exclusive rename), and
  // keeps only its own name again if the rename fails. A device or pipe
  // written directly is only closed. Failures name the name as given.
  Status Commit(const std::string& backup = {});

  // Closes and removes the temporary file; a device or pipe is only closed.
  void Discard();

 private:
  bool OpenDirect();
  // False with errno set when the flush fails.
  bool SyncFile();
  // The rename onto a name that holds no file; false with errno EEXIST
  // when a file has it, or another error.
  bool RenameOntoNewName();

  std::string name_;       // as given, for messages
  std::string target_;     // the name the file gets: `name_`, or where its link leads
  std::string temporary_;  // empty when there is nothing to remove
  std::string directory_;  // folder of both, "" for the current one
  // The folder, open for lookups, and the names in it: the file is made,
  // renamed and removed relative to it, so that its depth does not matter.
  File folder_;
  std::string target_base_;
  std::string temporary_base_;
  File file_;
  bool direct_ = false;
  // The new file was flushed by Flush: Commit does not flush it again.
  bool flushed_ = false;
  bool replaces_ = false;  // a file had the name when the new one was made
  std::function<bool(File&)> sync_file_;
  PendingUndo undo_;  // removes the temporary file when a signal stops the program
};

// An advisory lock (flock) for a run that reads a file, writes its new
// content beside it and renames that into place: two such runs at once
// would each start from the old content, and the later rename would lose
// the work of the other. The file itself cannot carry the lock, since the
// rename puts another file under its name; the lock is taken on a file
// beside it, its name followed by ".lock" (after following links, so that
// every name of one file shares one lock; a name too long for that gets a
// shorter one with a hash of the name). That file stays once made: it is
// empty, and the lock goes with the process that holds it, however the
// process ends. Made with the guarded file's permissions, and opened for
// reading alone where another user's lock file may not be written, it
// serves every user who may replace the file.
class UpdateLock {
 public:
  UpdateLock() = default;
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

  // Takes the lock for the file `name`, waiting up to `timeout` while
  // another process holds it. False with errno EWOULDBLOCK when it was
  // still held after that, or with the error that kept the lock file from
  // being opened.
  bool Acquire(const std::string& name, std::chrono::milliseconds timeout);
  // The lock file's name, once Acquire has been called.
  const std::string& lock_name() const { return lock_name_; }

 private:
  std::string lock_name_;
  File file_;  // closing it gives the lock back
};

}  // namespace wp
