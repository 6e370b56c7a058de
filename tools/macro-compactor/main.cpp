// dremlock: compacts WordPerfect 6.0 macro files to the packets that make
// them run, the document summary and, on request, the source text.
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/file_sets.h"
#include "runtime/interrupt.h"
#include "runtime/program_info.h"
#include "tools/macro-compactor/macro_compactor.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto answered =
          wp::AnswerInfoRequest(args, "dremlock", wp::JoinLines(wp::dremlock::UsageLines()))) {
    return *answered;
  }
  wp::IgnoreFileSizeSignal();
  wp::OpenConsole();
  wp::ShowBanner(stdout, "Dremlock -- Version 1.0", "1993");
  // Relative names need the current folder.
  if (const auto here = wp::CurrentDirectory(); !here.ok()) wp::FatalExit(here.failure());
  return wp::dremlock::Run(wp::HostFileSystem(), args);
}
