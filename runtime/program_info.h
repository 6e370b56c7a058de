// What every program answers before anything else, as the other tools of a
// Linux system do: "--help" (the usage text) and "--version" (one line with
// the program's name and the project's version), both on standard output
// for scripts and package tools, without the banner. The program's own
// options and messages are untouched; nothing else starting with "--"
// means anything new.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/failure.h"

namespace wp {

// The project's version, "X.Y.Z", set once in the top CMakeLists.txt.
std::string_view ProjectVersion();

// "NAME (wputils) X.Y.Z" and a line end.
std::string VersionLine(std::string_view program);

// The lines, each with a line end.
std::string JoinLines(std::span<const std::string_view> lines);

// Answers a request of `args` on standard output: the usage text for
// --help, the version line of `program` for --version. Returns the exit
// status (0, or the error number when standard output cannot be written,
// after a line on the console), or nothing when `args` ask for neither.
std::optional<int> AnswerInfoRequest(std::span<const std::string> args, std::string_view program,
                                     std::string_view usage);

// The start the batch tools share: a request of `args` answered as above
// with the `usage` lines; otherwise the file-size signal ignored, the
// console opened, the banner of `title` and `years` shown on `banner`
// (standard output unless the tool keeps that for records) and the current
// folder, which relative names need, found. Returns the exit status when
// the request was answered, nothing when the tool goes on to run, or the
// failure that ends the run when the current folder cannot be found.
Result<std::optional<int>> StartBatchTool(std::span<const std::string> args,
                                          std::string_view program,
                                          std::span<const std::string_view> usage,
                                          std::string_view title, std::string_view years,
                                          std::FILE* banner = stdout);

}  // namespace wp
