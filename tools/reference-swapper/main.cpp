// veltrak: changes the kind of every automatic reference in a WordPerfect
// 6.0 document, in its text and in the text of its notes and boxes.
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/file_sets.h"
#include "runtime/interrupt.h"
#include "runtime/program_info.h"
#include "tools/reference-swapper/reference_swapper.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto answered =
          wp::AnswerInfoRequest(args, "veltrak", wp::JoinLines(wp::veltrak::UsageLines()))) {
    return *answered;
  }
  wp::IgnoreFileSizeSignal();
  wp::OpenConsole();
  wp::ShowBanner(stdout, "VELTRAK-- Version 1.0", "1993");
  // Relative names need the current folder.
  if (const auto here = wp::CurrentDirectory(); !here.ok()) wp::FatalExit(here.failure());
  return wp::veltrak::Run(wp::HostFileSystem(), args);
}
