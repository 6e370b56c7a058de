#include "tools/summary-merger/output_format.h"

#include <array>

namespace wp::garnelot {
namespace {

// clang-format off
constexpr std::array<OutputFormatEntry, kOutputFormatCount> kFormats = {{
  //  format                    name     stdout  5.x    warnings  writer
    {OutputFormat::kMerge,     "merge",  false,  false, false,    MakeMergeWriter},
    {OutputFormat::kCsv,       "csv",    true,   true,  true,     MakeCsvWriter},
    {OutputFormat::kJsonLines, "jsonl",  true,   true,  true,     MakeJsonLinesWriter},
}};
// clang-format on

// Each value of the enumeration has its line, at its own place, with a
// name. A line left out leaves an empty one at the end of the array, which
// fails here. (A writer's address is not compared with null: under the
// sanitizers that is no constant expression.)
constexpr bool EveryFormatHasItsLine() {
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    if (static_cast<std::size_t>(kFormats[i].format) != i) return false;
    if (kFormats[i].name.empty()) return false;
  }
  return true;
}
static_assert(EveryFormatHasItsLine(), "every OutputFormat needs its line in kFormats");

}  // namespace

const OutputFormatEntry& FormatEntry(OutputFormat format) {
  return kFormats[static_cast<std::size_t>(format)];
}

std::optional<OutputFormat> FormatNamed(std::string_view name) {
  for (const OutputFormatEntry& entry : kFormats) {
    if (entry.name == name) return entry.format;
  }
  return std::nullopt;
}

std::span<const OutputFormatEntry> OutputFormats() {
  return kFormats;
}

Result<Bytes> ReadBytesAt(File& file, const std::string& name, std::uint64_t offset,
                          std::size_t count) {
  Bytes bytes(count);
  if (!file.Seek(offset)) return IoFailure(name, file.last_error());
  std::size_t got = 0;
  while (got < count) {
    const std::ptrdiff_t n = file.Read(std::span<std::uint8_t>(bytes).subspan(got));
    if (n < 0) return IoFailure(name, file.last_error());
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace wp::garnelot
