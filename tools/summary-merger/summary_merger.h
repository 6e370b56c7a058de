// GARNELOT, the summary merger: collects the document summaries of
// WordPerfect 6.0 documents into one 6.0 secondary merge file, one record
// per document. The command line is in command_line.h, the merge in
// merger.h, the bytes of the merge file in merge_format.h.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "runtime/file_system.h"

namespace wp::garnelot {

inline constexpr std::string_view kTitle = "GARNELOT  Version 4";
inline constexpr std::string_view kYears = "1988-1993";

// The usage text, shown when the program is started without arguments
// and for --help.
std::span<const std::string_view> UsageLines();

// The whole program after the banner; returns the exit status.
int Run(FileSystem& fs, std::span<const std::string> args);

}  // namespace wp::garnelot
