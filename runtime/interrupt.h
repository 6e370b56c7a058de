// What a program undoes when it is stopped from outside (Ctrl-C, a hang-up,
// a termination request) while a file is half-written: a temporary file is
// removed, and a registered undo step (a merge file cut back to its old
// length) is run. The signal then ends the program as it would have.
#pragma once

#include <string>

namespace wp {

// Names the temporary file being written, to be removed if the program is
// stopped; one at a time. Installs the signal handlers on first use.
void SetPendingTemporaryFile(const std::string& path);
// The temporary file is gone or has its final name: nothing to remove.
void ClearPendingTemporaryFile();

// An undo step to run if the program is stopped. It runs inside a signal
// handler, so it may only use async-signal-safe calls (ftruncate, unlink,
// stat). Replaces an earlier step; null removes it.
void SetInterruptUndo(void (*undo)());

}  // namespace wp
