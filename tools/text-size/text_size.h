// Kestrand: prefix, text and total sizes of WordPerfect files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/failure.h"
#include "runtime/file_system.h"
#include "tools/text-size/inventory_output.h"

namespace wp::kestrand {

// Decimal with "," between groups of three digits: 1234567 -> "1,234,567".
std::string FormatThousands(std::int32_t number);

// The report block of one file: an empty line, the name and three labelled
// sizes, numbers right-aligned in 12 columns.
std::string FormatReport(const std::string& full_name, std::int64_t prefix_size,
                         std::int64_t total_size);

// The usage text, shown when the program is started without arguments
// and for --help.
std::span<const std::string_view> UsageLines();

struct Options {
  std::string spec;   // the input specification; empty with a list
  bool tree = false;  // -E
  ReportFormat format = ReportFormat::kText;
  bool header = true;                     // CSV header row; --no-header
  std::optional<std::string> files_from;  // --files0-from=LIST ("-": standard input)
};

// The options of `args` (long ones anywhere, then the specification and
// option groups); nothing when the usage is to be shown; a failure with
// the command-line error.
Result<std::optional<Options>> ParseCommandLine(std::span<const std::string> args);

// Whether `args` ask for JSON Lines or CSV, whose standard output holds
// the records alone (the banner then goes to the console).
bool WritesRecords(std::span<const std::string> args);

// The whole program after the banner; returns the exit status.
int Run(FileSystem& fs, std::span<const std::string> args);

}  // namespace wp::kestrand
