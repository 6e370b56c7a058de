// garnelot: merges the document summaries of WordPerfect 6.0 documents into
// one secondary merge file.
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/interrupt.h"
#include "runtime/program_info.h"
#include "tools/summary-merger/summary_merger.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto answered =
          wp::AnswerInfoRequest(args, "garnelot", wp::JoinLines(wp::garnelot::UsageLines()))) {
    return *answered;
  }
  wp::IgnoreFileSizeSignal();
  wp::OpenConsole();
  wp::ShowBanner(wp::ConsoleDevice(), wp::garnelot::kTitle, wp::garnelot::kYears);
  return wp::garnelot::Run(wp::HostFileSystem(), args);
}
