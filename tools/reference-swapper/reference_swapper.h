// VELTRAK: one WordPerfect 6.0 document in, one out, with every automatic
// reference of the kinds named on the command line changed into another
// kind, in the document text and in the embedded-text packets.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/file_system.h"
#include "tools/reference-swapper/code_window.h"

namespace wp::veltrak {

// The options from the third argument on, applied in order to a fresh map;
// nothing, with the offending argument (upper case) in `bad_option`, when
// one is not an option.
std::optional<RefMap> ParseReferenceOptions(std::span<const std::string> options,
                                            std::string& bad_option);

// The usage text, shown when the program is started without arguments
// and for --help.
std::span<const std::string_view> UsageLines();

// The whole program after the banner; returns the exit status.
int Run(FileSystem& fs, std::span<const std::string> args);

}  // namespace wp::veltrak
