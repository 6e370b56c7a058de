// kestrand: reports the prefix, text and total size of WordPerfect files.
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/file_system.h"
#include "runtime/program_info.h"
#include "tools/text-size/text_size.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::FILE* banner = wp::kestrand::WritesRecords(args) ? wp::ConsoleDevice() : stdout;
  const auto started = wp::StartBatchTool(args, "kestrand", wp::kestrand::UsageLines(),
                                          "Kestrand -- Version 1.0", "1993", banner);
  if (!started.ok()) return wp::ReportFailure(started.failure());
  if (*started) return **started;
  return wp::kestrand::Run(wp::HostFileSystem(), args);
}
