// What a program undoes when it is stopped from outside (Ctrl-C, a hang-up,
// a termination request) while a file is half-written: a temporary file is
// removed, a file being added to is cut back to its old length, a new file
// is removed. The signal then ends the program as it would have.
//
// The owner of the file arms a PendingUndo and, on its ordinary way out,
// runs it or disarms it; the signal handler reaches only the plain bytes
// stored in armed steps and calls only async-signal-safe functions.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <string>

#include "runtime/file_system.h"

namespace wp {

// One undo step, as the signal handler reads it.
struct UndoStep {
  enum class Kind : std::uint8_t { kRemove, kRemoveIfSame, kCutBack };
  Kind kind = Kind::kRemove;
  std::atomic<int> fd{-1};  // kCutBack: the open file, -1 to go by the path
  std::int64_t length = 0;  // kCutBack: the length to go back to
  FileIdentity identity;    // kRemoveIfSame: the file the path must still reach
  char path[PATH_MAX] = {};
};

class PendingUndo {
 public:
  PendingUndo() = default;
  PendingUndo(const PendingUndo&) = delete;
  PendingUndo& operator=(const PendingUndo&) = delete;
  // Disarms: a step still armed here is the owner's to run, not ours.
  ~PendingUndo() { Disarm(); }

  // Arms the step in place of an earlier one; the signal handlers are
  // installed on first use. False, with nothing armed, for a path longer
  // than any the system accepts. Remove `path`:
  bool ArmRemove(const std::string& path);
  // Remove `path` while it still reaches the file `identity`:
  bool ArmRemoveIfSame(const std::string& path, FileIdentity identity);
  // Cut the file back to `length`, through `fd` while it is open:
  bool ArmCutBack(const std::string& path, int fd, std::int64_t length);
  // The descriptor of a cut-back step is closed: go by the path.
  void ForgetDescriptor() { step_.fd = -1; }

  bool armed() const { return armed_; }
  // Runs an armed step now, safe from the signal, and disarms it.
  void Run();
  // Nothing is left to undo.
  void Disarm();

 private:
  bool Arm(UndoStep::Kind kind, const std::string& path);

  UndoStep step_;
  bool armed_ = false;
};

// A file-size limit (ulimit -f) makes a write that passes it fail with
// EFBIG, an ordinary write error with its line, instead of ending the
// program by SIGXFSZ with its temporary file left behind. Called first
// thing by every program.
void IgnoreFileSizeSignal();

}  // namespace wp
