// kestrand: reports the prefix, text and total size of WordPerfect files.
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/file_sets.h"
#include "runtime/interrupt.h"
#include "runtime/program_info.h"
#include "tools/text-size/text_size.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto answered =
          wp::AnswerInfoRequest(args, "kestrand", wp::JoinLines(wp::kestrand::UsageLines()))) {
    return *answered;
  }
  wp::IgnoreFileSizeSignal();
  wp::OpenConsole();
  wp::ShowBanner(stdout, "Kestrand -- Version 1.0", "1993");
  // Relative names need the current folder.
  if (const auto here = wp::CurrentDirectory(); !here.ok()) wp::FatalExit(here.failure());
  return wp::kestrand::Run(wp::HostFileSystem(), args);
}
