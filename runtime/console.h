// The console device, the credit banner, the fatal exit and the option-group
// syntax that every program shares.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wp {

// The banner's own texts: one word opening the second line, and three
// credit lines.
inline constexpr std::string_view kNoticeWord = "Copyright";
inline constexpr std::string_view kCreditLines[3] = {
    "The wputils developers",
    "Tools for WordPerfect 5.x and 6.0 files",
    "Free software under the MIT licence",
};

// Opens the console device: the controlling terminal when there is one,
// standard error otherwise. Safe to call more than once.
void OpenConsole();
// The console stream; opens it on first use.
std::FILE* ConsoleDevice();

// Writes the six banner lines to `out`.
void ShowBanner(std::FILE* out, std::string_view title, std::string_view years);

// Writes `message` and a line end on the console and ends the program with
// status 1.
[[noreturn]] void FatalExit(std::string_view message);

// Writes `lines` to standard output and ends the program with status 0.
[[noreturn]] void UsageExit(std::span<const std::string_view> lines);

// An input/output failure that no message of the program covers: one line
// naming the file and the system's description, then the error number as
// exit status.
[[noreturn]] void IoErrorExit(std::string_view name, int error_number);

// Upper case of one code page 437 character: a-z to A-Z, the small accented
// letters 128-165 to their capitals, everything else unchanged.
unsigned char UpcaseChar(unsigned char c);
// UpcaseChar over a whole string.
std::string UpcaseString(std::string_view text);

// Parses option groups: every argument must begin with "-" or "/" and each
// following character is one option letter of `known` (compared after
// UpcaseChar). On success returns the upper-cased letters set, in order;
// `bad_argument` receives the first offending argument otherwise.
struct OptionGroups {
  std::string letters;
  std::optional<std::string> bad_argument;
  bool Has(char letter) const { return letters.find(letter) != std::string::npos; }
};
OptionGroups ParseOptionGroups(std::span<const std::string> args, std::string_view known);

// As ParseOptionGroups, but a bad argument ends the program with
// "Command Line Error: " and the argument.
OptionGroups ParseOptionGroupsOrExit(std::span<const std::string> args, std::string_view known);

}  // namespace wp
