// The command line and the configuration file of garnelot: the inputs, the
// output, the option letters and the date; the summary fields wanted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/failure.h"
#include "tools/summary-merger/export_format.h"
#include "tools/summary-merger/merge_format.h"
#include "tools/summary-merger/output_format.h"

namespace wp::garnelot {

inline constexpr std::size_t kMaxInputs = 5;

struct Options {
  std::vector<std::string> inputs;             // as given; "@name" names a list file
  std::string output_name;                     // expanded
  std::string config_name;                     // as given; empty without -g
  bool include_all = false;                    // A
  bool top_if_blank = false;                   // B
  bool top_for_missing = false;                // C
  bool tree_walk = false;                      // E
  bool replace_abstract = false;               // R
  bool stdout_info = false;                    // S
  bool update_output = false;                  // U
  std::optional<std::uint32_t> date_limit;     // D: packed date, time 0:00:00
  OutputFormat format = OutputFormat::kMerge;  // --format=
  // -o- with --format=csv or jsonl: the records go to standard output.
  bool to_stdout = false;
  bool csv_header = true;                 // --no-header leaves the header row out
  std::optional<std::string> files_from;  // --files0-from=LIST ("-": standard input)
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

// --format=merge, --format=csv or --format=jsonl (the whole argument):
// the format, or nothing when the argument is not one of them.
std::optional<OutputFormat> ParseFormatOption(std::string_view argument);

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

// The fields wanted: the default ones without a configuration file (an
// empty name), else those of the file; a file that cannot be read or is
// bad fails the run.
Result<WantedFields> ReadWantedFields(const std::string& config_name);

}  // namespace wp::garnelot
