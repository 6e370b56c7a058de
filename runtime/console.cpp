#include "runtime/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace wp {
namespace {

std::FILE* g_console = nullptr;

// Capitals of the small letters 0x80..0xA5 of code page 437: the accented
// capital where the code page has one, else the plain capital letter.
constexpr std::array<unsigned char, 0xA6 - 0x80> kUpperHigh = {
    0x80, 0x9A, 'E',  'A',  0x8E, 'A',  0x8F, 0x80,  // 80-87
    'E',  'E',  'E',  'I',  'I',  'I',  0x8E, 0x8F,  // 88-8F
    0x90, 0x92, 0x92, 'O',  0x99, 'O',  'U',  'U',   // 90-97
    'Y',  0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,  // 98-9F
    'A',  'I',  'O',  'U',  0xA5, 0xA5,              // A0-A5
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

void FatalExit(std::string_view message) {
  std::fflush(stdout);
  std::FILE* con = ConsoleDevice();
  std::fwrite(message.data(), 1, message.size(), con);
  std::fputs("\n", con);
  std::fflush(con);
  std::exit(1);
}

void UsageExit(std::span<const std::string_view> lines) {
  for (std::string_view line : lines) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputs("\n", stdout);
  }
  std::fflush(stdout);
  std::exit(0);
}

void IoErrorExit(std::string_view name, int error_number) {
  std::fflush(stdout);
  std::FILE* con = ConsoleDevice();
  std::fprintf(con, "%.*s: %s\n", static_cast<int>(name.size()), name.data(),
               std::strerror(error_number));
  std::fflush(con);
  std::exit(error_number > 0 && error_number < 256 ? error_number : 1);
}

unsigned char UpcaseChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= 0x80 && c <= 0xA5) return kUpperHigh[c - 0x80];
  return c;
}

std::string UpcaseString(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(UpcaseChar(static_cast<unsigned char>(c)));
  return out;
}

OptionGroups ParseOptionGroups(std::span<const std::string> args, std::string_view known) {
  OptionGroups result;
  for (const std::string& arg : args) {
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) {
      result.bad_argument = arg;
      return result;
    }
    for (std::size_t i = 1; i < arg.size(); ++i) {
      const char letter = static_cast<char>(UpcaseChar(static_cast<unsigned char>(arg[i])));
      if (known.find(letter) == std::string_view::npos) {
        result.bad_argument = arg;
        return result;
      }
      if (!result.Has(letter)) result.letters.push_back(letter);
    }
  }
  return result;
}

OptionGroups ParseOptionGroupsOrExit(std::span<const std::string> args, std::string_view known) {
  OptionGroups result = ParseOptionGroups(args, known);
  if (result.bad_argument) FatalExit("Command Line Error: " + *result.bad_argument);
  return result;
}

}  // namespace wp
