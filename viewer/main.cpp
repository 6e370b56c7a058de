// quorvel: shows WordPerfect 5.x and 6.0 documents as plain text.
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/file_sets.h"
#include "runtime/file_system.h"
#include "runtime/interrupt.h"
#include "runtime/program_info.h"
#include "viewer/shell/options.h"
#include "viewer/shell/quorvel.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto answered = wp::AnswerInfoRequest(args, "quorvel", wp::quorvel::UsageText())) {
    return *answered;
  }
  wp::IgnoreFileSizeSignal();
  // Relative names need the current folder.
  if (const auto here = wp::CurrentDirectory(); !here.ok())
    return wp::ReportFailure(here.failure());
  return wp::quorvel::Run(wp::HostFileSystem(), args);
}
