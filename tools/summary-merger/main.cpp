// garnelot: merges the document summaries of WordPerfect 6.0 documents into
// one secondary merge file.
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/interrupt.h"
#include "tools/summary-merger/summary_merger.h"

int main(int argc, char** argv) {
  wp::IgnoreFileSizeSignal();
  wp::OpenConsole();
  wp::ShowBanner(wp::ConsoleDevice(), wp::garnelot::kTitle, wp::garnelot::kYears);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return wp::garnelot::Run(wp::HostFileSystem(), args);
}
