// The merge itself: a new output written under a temporary name beside
// the old one (with -U beginning with a copy of it), one record per
// document of every input specification and list file in the format the
// table of output_format.h describes, buffered and written out in blocks,
// then flushed and renamed over the output. Until that rename nothing
// touches the old output, so a run that fails or is stopped, by any
// signal, leaves it as it was; a lock beside it keeps a second run from
// starting from the same old file meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/failure.h"
#include "runtime/file_system.h"
#include "tools/summary-merger/command_line.h"
#include "tools/summary-merger/merge_format.h"

namespace wp::garnelot {

// Largest summary packet read into memory.
inline constexpr std::size_t kSummaryMemoryBudget = 16u << 20;

// The line written on standard output with -S for a document without a
// summary: full name, size and last-write date.
std::string NoSummaryLine(const std::string& full_name, std::uint64_t size,
                          std::uint32_t packed_time);

struct MergeOutcome {
  std::uint64_t count = 0;   // records added
  bool any_damaged = false;  // some input or folder got a failure line and was left out
};

// Merges every input of `options` into the output; gives the number of
// records added once the output is complete.
Result<MergeOutcome> MergeInputs(FileSystem& fs, const Options& options,
                                 const WantedFields& wanted);

}  // namespace wp::garnelot
