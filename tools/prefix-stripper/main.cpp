// tolpan: removes printer information, styles, summaries, dictionaries and
// deleted packets' data from WordPerfect 6.0 documents and setup files.
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/file_system.h"
#include "runtime/program_info.h"
#include "tools/prefix-stripper/prefix_stripper.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto started =
      wp::StartBatchTool(args, "tolpan", wp::tolpan::UsageLines(), "TOLPAN -- Version 1.0", "1993");
  if (!started.ok()) return wp::ReportFailure(started.failure());
  if (*started) return **started;
  return wp::tolpan::Run(wp::HostFileSystem(), args);
}
