// tolpan: removes printer information, styles, summaries, dictionaries and
// deleted packets' data from WordPerfect 6.0 documents and setup files.
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/file_sets.h"
#include "runtime/interrupt.h"
#include "runtime/program_info.h"
#include "tools/prefix-stripper/prefix_stripper.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto answered =
          wp::AnswerInfoRequest(args, "tolpan", wp::JoinLines(wp::tolpan::UsageLines()))) {
    return *answered;
  }
  wp::IgnoreFileSizeSignal();
  wp::OpenConsole();
  wp::ShowBanner(stdout, "TOLPAN -- Version 1.0", "1993");
  // Relative names need the current folder.
  if (const auto here = wp::CurrentDirectory(); !here.ok()) wp::FatalExit(here.failure());
  return wp::tolpan::Run(wp::HostFileSystem(), args);
}
