#include "runtime/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "runtime/terminal_text.h"

namespace wp {
namespace {

std::FILE* g_console = nullptr;

// The banner's own texts: one word opening the second line, and three
// credit lines.
constexpr std::string_view kNoticeWord = "Copyright";
constexpr std::string_view kCreditLines[3] = {
    "The wputils developers",
    "Tools for WordPerfect 5.x and 6.0 files",
    "Free software under the MIT licence",
};

}  // namespace

void OpenConsole() {
  if (g_console != nullptr) return;
  const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) g_console = ::fdopen(fd, "w");
  if (g_console == nullptr) {
    if (fd >= 0) ::close(fd);
    g_console = stderr;
  }
}

std::FILE* ConsoleDevice() {
  OpenConsole();
  return g_console;
}

void ShowBanner(std::FILE* out, std::string_view title, std::string_view years) {
  std::fprintf(out, "%.*s\n", static_cast<int>(title.size()), title.data());
  std::fprintf(out, "%.*s %.*s\n", static_cast<int>(kNoticeWord.size()), kNoticeWord.data(),
               static_cast<int>(years.size()), years.data());
  for (std::string_view line : kCreditLines) {
    std::fprintf(out, "%26s%.*s\n", "", static_cast<int>(line.size()), line.data());
  }
  std::fputs("\n", out);
  std::fflush(out);
}

void ShowConsoleLine(std::string_view line) {
  std::FILE* con = ConsoleDevice();
  WriteTextLine(con, line);
  std::fflush(con);
}

void ShowDone() {
  ShowConsoleLine("DONE");
}

Status FlushStandardOutput() {
  if (std::fflush(stdout) != 0) return IoFailure("standard output", errno);
  return {};
}

int ReportFailure(const Failure& failure) {
  std::fflush(stdout);
  ShowConsoleLine(failure.message);
  return failure.exit_status;
}

void FatalExit(const Failure& failure) {
  std::exit(ReportFailure(failure));
}

void FatalExit(std::string_view message) {
  FatalExit(FatalFailure(std::string(message)));
}

void UsageExit(std::span<const std::string_view> lines) {
  for (std::string_view line : lines) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputs("\n", stdout);
  }
  // A usage text that never reached its reader is a failure, as with
  // --help: say so on the console and end with the error's status.
  if (const Status flushed = FlushStandardOutput(); !flushed.ok()) {
    ShowConsoleLine(flushed.failure().message);
    std::exit(flushed.failure().exit_status);
  }
  std::exit(0);
}

}  // namespace wp
