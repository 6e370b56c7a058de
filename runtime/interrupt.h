// What a program undoes when it is stopped from outside (Ctrl-C, a hang-up,
// a termination request, a broken pipe) while a file is half-written: its
// temporary file is removed. The signal then ends the program as it would
// have. Files under their own names are only ever replaced by renaming a
// complete temporary file over them, so nothing else needs undoing.
//
// The owner of the file arms a PendingUndo and, on its ordinary way out,
// runs it or disarms it; the signal handler reaches only the plain bytes
// stored in armed steps and calls only async-signal-safe functions.
#pragma once

#include <atomic>
#include <climits>
#include <string>

namespace wp {

// One undo step, as the signal handler reads it: the file to remove.
struct UndoStep {
  char path[PATH_MAX] = {};
};

class PendingUndo {
 public:
  PendingUndo() = default;
  PendingUndo(const PendingUndo&) = delete;
  PendingUndo& operator=(const PendingUndo&) = delete;
  // Disarms: a step still armed here is the owner's to run, not ours.
  ~PendingUndo() { Disarm(); }

  // Arms the removal of `path` in place of an earlier step; the signal
  // handlers are installed on first use. False, with nothing armed, for a
  // path longer than any the system accepts.
  bool ArmRemove(const std::string& path);

  bool armed() const { return armed_; }
  // Runs an armed step now, safe from the signal, and disarms it.
  void Run();
  // Nothing is left to undo.
  void Disarm();

 private:
  UndoStep step_;
  bool armed_ = false;
};

// A program that has put the terminal into a mode of its own (the viewer)
// names the function that gives it back; the handler calls it before the
// undo steps. It must be async-signal-safe. nullptr forgets it; either way
// the handlers are in place from then on, ahead of any a library installs.
void SetSignalRestore(void (*restore)());

// A file-size limit (ulimit -f) makes a write that passes it fail with
// EFBIG, an ordinary write error with its line, instead of ending the
// program by SIGXFSZ with its temporary file left behind. Called first
// thing by every program.
void IgnoreFileSizeSignal();

}  // namespace wp
