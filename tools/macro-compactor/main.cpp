// dremlock: compacts WordPerfect 6.0 macro files to the packets that make
// them run, the document summary and, on request, the source text.
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/file_system.h"
#include "runtime/program_info.h"
#include "tools/macro-compactor/macro_compactor.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto started = wp::StartBatchTool(args, "dremlock", wp::dremlock::UsageLines(),
                                          "Dremlock -- Version 1.0", "1993");
  if (!started.ok()) return wp::ReportFailure(started.failure());
  if (*started) return **started;
  return wp::dremlock::Run(wp::HostFileSystem(), args);
}
