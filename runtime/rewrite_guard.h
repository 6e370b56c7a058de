// Guards for a file that is read while its new form is written elsewhere
// (rewritten in place, or read into a new output): an advisory lock that
// the rewriting programs share, so that two of them never work on one file
// at once, and a snapshot of the file that tells whether another program
// changed it or put another file under its name meanwhile.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "runtime/file.h"

namespace wp {

// What the name and the open file were when the run began with them.
struct FileSnapshot {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_seconds = 0;
  long modified_nanoseconds = 0;
  std::uint64_t links = 0;
  bool regular = false;  // a regular file; a pipe or device has no content to keep
};

// The snapshot of an open file; false with errno set when fstat fails.
bool TakeSnapshot(int fd, FileSnapshot& snapshot);

// True when `name` (its links followed) still leads to the file of
// `before`, and the open `fd` still has the size and modification time of
// `before`: nobody wrote into the file, cut it or grew it, and no other
// file took its name. Always true for a pipe or device, which is read as
// it comes.
bool Unchanged(const std::string& name, int fd, const FileSnapshot& before);

enum class LockOutcome {
  kLocked,   // held on the file the name leads to, open in `file`
  kNoLocks,  // the file system keeps no such locks: the run goes on without
  kBusy,     // another run held it for the whole wait
  kFailed,   // the name could no longer be opened (errno set)
};

// Takes an advisory lock (flock) on `file`, open for reading on `name`:
// shared for a run that only reads it, exclusive for one that replaces it.
// Waits up to `timeout` while another process holds a lock that conflicts.
// When, once the lock is held, the name leads to another file (a run that
// held the lock has replaced the file meanwhile), that file is opened in
// `file` instead and locked in turn, so that the run starts from what the
// other left. The lock goes when `file` is closed.
LockOutcome LockInput(const std::string& name, File& file, bool exclusive,
                      std::chrono::milliseconds timeout);

// How long a run waits for such a lock: WPUTILS_LOCK_TIMEOUT seconds when
// that is a whole number, else 60 seconds.
std::chrono::milliseconds InputLockTimeout();

}  // namespace wp
