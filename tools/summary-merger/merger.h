// The merge itself: the merge file opened once (made new, or with -U opened
// to add to), then one record per WordPerfect 6.0 document of every input
// specification and list file, buffered and written out in blocks. A run
// that does not complete leaves the merge file as it was: an updated file
// is cut back to its old length, a new file is removed; the same happens
// when the program is stopped by a signal.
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

// Merges every input of `options` into the output; gives the number of
// records added once the output is complete.
Result<std::uint64_t> MergeInputs(FileSystem& fs, const Options& options,
                                  const WantedFields& wanted);

}  // namespace wp::garnelot
