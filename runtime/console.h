// The console device, the credit banner, and the ways a program ends: its
// usage text, or the one line of a failure. The exits are for a program's
// Run alone; everything below it returns a Failure (runtime/failure.h).
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "runtime/failure.h"

namespace wp {

// Opens the console device: the controlling terminal when there is one,
// standard error otherwise. Safe to call more than once.
void OpenConsole();
// The console stream; opens it on first use.
std::FILE* ConsoleDevice();

// Writes the six banner lines to `out`.
void ShowBanner(std::FILE* out, std::string_view title, std::string_view years);

// Writes `line` and a line end on the console; on a terminal its unsafe
// bytes are shown escaped (runtime/terminal_text.h).
void ShowConsoleLine(std::string_view line);
// The last line of a rewriting run, on the console.
void ShowDone();

// Writes out what is buffered for standard output; a failure names
// "standard output".
Status FlushStandardOutput();

// Writes the failure's line on the console, after what standard output
// holds, and gives its exit status, for a program that ends by returning it.
int ReportFailure(const Failure& failure);
// The same, and ends the program with that status.
[[noreturn]] void FatalExit(const Failure& failure);
// The same for a line of the program's own: status 1.
[[noreturn]] void FatalExit(std::string_view message);

// Writes `lines` to standard output and ends the program with status 0.
[[noreturn]] void UsageExit(std::span<const std::string_view> lines);

}  // namespace wp
