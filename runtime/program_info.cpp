#include "runtime/program_info.h"

#include <cstdio>

#include "runtime/console.h"
#include "runtime/file_sets.h"
#include "runtime/interrupt.h"
#include "wputils_version.h"

namespace wp {
namespace {

enum class InfoRequest { kNone, kHelp, kVersion };

// The first of "--help" and "--version" among `args`, compared whole.
InfoRequest FindInfoRequest(std::span<const std::string> args) {
  for (const std::string& arg : args) {
    if (arg == "--help") return InfoRequest::kHelp;
    if (arg == "--version") return InfoRequest::kVersion;
  }
  return InfoRequest::kNone;
}

}  // namespace

std::string_view ProjectVersion() {
  return kWputilsVersion;
}

std::string VersionLine(std::string_view program) {
  std::string line(program);
  line += " (wputils) ";
  line += ProjectVersion();
  line += '\n';
  return line;
}

std::string JoinLines(std::span<const std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

std::optional<int> AnswerInfoRequest(std::span<const std::string> args, std::string_view program,
                                     std::string_view usage) {
  std::string text;
  switch (FindInfoRequest(args)) {
    case InfoRequest::kNone:
      return std::nullopt;
    case InfoRequest::kHelp:
      text = usage;
      break;
    case InfoRequest::kVersion:
      text = VersionLine(program);
      break;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (const Status flushed = FlushStandardOutput(); !flushed.ok()) {
    ShowConsoleLine(flushed.failure().message);
    return flushed.failure().exit_status;
  }
  return 0;
}

Result<std::optional<int>> StartBatchTool(std::span<const std::string> args,
                                          std::string_view program,
                                          std::span<const std::string_view> usage,
                                          std::string_view title, std::string_view years,
                                          std::FILE* banner) {
  if (const auto answered = AnswerInfoRequest(args, program, JoinLines(usage))) return answered;
  IgnoreFileSizeSignal();
  OpenConsole();
  ShowBanner(banner, title, years);
  if (const auto here = CurrentDirectory(); !here.ok()) return here.failure();
  return std::optional<int>();
}

}  // namespace wp
