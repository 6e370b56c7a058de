// GARNELOT: collects the document summaries of WordPerfect 6.0 documents
// into one 6.0 secondary merge file, one record per document.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/file_system.h"
#include "tools/summary-merger/merge_format.h"

namespace wp::garnelot {

inline constexpr std::string_view kTitle = "GARNELOT  Version 4";
inline constexpr std::string_view kYears = "1988-1993";
inline constexpr std::size_t kMaxInputs = 5;
// Largest summary packet read into memory.
inline constexpr std::size_t kSummaryMemoryBudget = 16u << 20;

extern const std::array<std::string_view, 16> kUsageLines;

struct Options {
  std::vector<std::string> inputs;          // as given; "@name" names a list file
  std::string output_name;                  // expanded
  std::string config_name;                  // as given; empty without -g
  bool include_all = false;                 // A
  bool top_if_blank = false;                // B
  bool top_for_missing = false;             // C
  bool tree_walk = false;                   // E
  bool replace_abstract = false;            // R
  bool stdout_info = false;                 // S
  bool update_output = false;               // U
  std::optional<std::uint32_t> date_limit;  // D: packed date, time 0:00:00
};

enum class ParseOutcome { kRun, kUsage, kError };
struct CommandLine {
  ParseOutcome outcome = ParseOutcome::kRun;
  Options options;
  std::string message;  // the error line with kError
};

// An argument that begins with "-" is an option; so is one that begins with
// "/" and holds no other "/" (an absolute path such as /docs/a.wpd is an
// input specification).
bool IsOptionArgument(std::string_view argument);

// Parses the arguments (without the program name). The output name is
// expanded from `current_directory`.
CommandLine ParseCommandLine(std::span<const std::string> args, std::string_view current_directory);

// The date option -Dmmddyy or -Dmmddyyyy (the whole argument): the packed
// date, or nothing when it is not valid.
std::optional<std::uint32_t> ParseDateOption(std::string_view argument);

// Fields 39, 14, 17, 18, 5, 48, 46, 2, 26 and 1 (39 is later switched off).
WantedFields DefaultWantedFields();

// The configuration file: the first integer of each line wants that field.
struct Configuration {
  WantedFields wanted{};
  std::optional<std::string> error;  // the fatal line when the file is bad
};
Configuration ParseConfiguration(std::string_view text, const std::string& name);

// The line written on standard output with -S for a document without a
// summary: full name, size and last-write date.
std::string NoSummaryLine(const std::string& full_name, std::uint64_t size,
                          std::uint32_t packed_time);

// The whole program after the banner; returns the exit status.
int Run(FileSystem& fs, std::span<const std::string> args);

}  // namespace wp::garnelot
