// Runs a built program on a pseudo-terminal of its own, as from an
// interactive shell: standard input, output and error and the controlling
// terminal (so its console too) are the terminal. The bytes the program
// writes are read back exactly, without the terminal's own output
// processing (no "\r" added before a line end).
#pragma once

#include <string>
#include <vector>

namespace wptest {

struct TerminalRun {
  int exit_status = -1;  // -1 when the program did not exit normally
  std::string bytes;     // everything written to the terminal, in order
};

// `program` is a name in the build's bin directory; it runs in `directory`
// when that is not empty.
TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory = {}, int timeout_seconds = 60);

}  // namespace wptest
