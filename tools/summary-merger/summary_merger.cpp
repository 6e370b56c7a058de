#include "tools/summary-merger/summary_merger.h"

#include <string>

#include "runtime/console.h"
#include "runtime/file_sets.h"
#include "tools/summary-merger/command_line.h"
#include "tools/summary-merger/merger.h"

namespace wp::garnelot {
namespace {

constexpr std::string_view kUsageLines[] = {
    "   USAGE: >GARNELOT Infile [Infile] -oOfile [-gconfigfile] [options]",
    "          Up to 5 Infiles, may include wildcards",
    "          If @Infile, infile is text file of filespecs for input",
    "          Config file changes default items in output.  See docs",
    "          Options (each is -letter. Separate options with blank)",
    "          or combine single letter options (e.g., -ARU)",
    "          -U  Update existing output file",
    "          -B  Use top of file if Abstract used and Blank",
    "          -R  Replace Abstract by top of file",
    "          -A  include All files in merge file, even if no summary",
    "          -C  like -A, but includes top of file as Abstract",
    "          -S  if no summary, file info to Standard output",
    "          --format=csv or --format=jsonl  write CSV or JSON Lines instead",
    "              of a merge file, with 5.x summaries too; -o- writes to",
    "              standard output (with -U: no CSV header row)",
    "          --no-header  no CSV header row (to join parallel runs)",
    "          --files0-from=F  also the files named in F (- for standard",
    "              input), separated by NUL bytes, taken literally",
    "          Default ignores file if no summary",
    "          -E  process wildcard through directory trEE",
    "          -Dmmddyy or -Dmmddyyyy process only files this Date or later",
    "              (do not combine -D with other options)",
};

// The revision date is never among the fields, whatever the configuration.
constexpr int kRevisionDate = 39;

}  // namespace

std::span<const std::string_view> UsageLines() {
  return kUsageLines;
}

int Run(FileSystem& fs, std::span<const std::string> args) {
  const Result<std::string> current = CurrentDirectory();
  if (!current.ok()) FatalExit(current.failure());
  const CommandLine command = ParseCommandLine(args, *current);
  if (command.outcome == ParseOutcome::kUsage) {
    for (std::string_view line : kUsageLines) ShowConsoleLine(line);
    return 0;
  }
  if (command.outcome == ParseOutcome::kError) FatalExit(command.message);
  Options options = command.options;

  Result<WantedFields> wanted = ReadWantedFields(options.config_name);
  if (!wanted.ok()) FatalExit(wanted.failure());
  (*wanted)[kRevisionDate] = false;
  if (options.top_for_missing) options.include_all = true;

  const Result<MergeOutcome> merged = MergeInputs(fs, options, *wanted);
  if (!merged.ok()) FatalExit(merged.failure());
  ShowConsoleLine("Added " + std::to_string(merged->count) + " summaries to " +
                  (options.to_stdout ? std::string("standard output") : options.output_name));
  return merged->any_damaged ? 1 : 0;
}

}  // namespace wp::garnelot
