// Kestrand: prefix, text and total sizes of WordPerfect files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/file_system.h"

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

// The whole program after the banner; returns the exit status.
int Run(FileSystem& fs, std::span<const std::string> args);

}  // namespace wp::kestrand
