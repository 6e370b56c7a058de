// quorvel's run: settings from QUORVEL.CFG and the command line, the
// documents named or piped, each rendered (summary page first, then its
// text pages) and printed to standard output. Nothing below Run ends the
// process: every stop comes back here as a result, and Run picks the exit
// status.
#pragma once

#include <span>
#include <string>

#include "runtime/file_system.h"

namespace wp::quorvel {

inline constexpr int kPrintRows = 25;
inline constexpr int kPrintColumns = 80;

// Exit status: 0 when every document was printed (and for the usage), 1
// when a document could not be printed or the command line was wrong, the
// error number when reading or writing failed.
int Run(FileSystem& fs, std::span<const std::string> args);

}  // namespace wp::quorvel
