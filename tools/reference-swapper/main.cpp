// veltrak: changes the kind of every automatic reference in a WordPerfect
// 6.0 document, in its text and in the text of its notes and boxes.
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/file_system.h"
#include "runtime/program_info.h"
#include "tools/reference-swapper/reference_swapper.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto started = wp::StartBatchTool(args, "veltrak", wp::veltrak::UsageLines(),
                                          "VELTRAK-- Version 1.0", "1993");
  if (!started.ok()) return wp::ReportFailure(started.failure());
  if (*started) return **started;
  return wp::veltrak::Run(wp::HostFileSystem(), args);
}
