#include "tools/text-size/text_size.h"

#include <sys/stat.h>

#include <cstdio>
#include <string_view>

#include "formats/file_header.h"
#include "runtime/console.h"
#include "runtime/file.h"
#include "runtime/file_sets.h"
#include "runtime/file_stream.h"
#include "runtime/option_groups.h"
#include "runtime/terminal_text.h"

namespace wp::kestrand {
namespace {

constexpr std::string_view kUsage[] = {
    "Usage: Kestrand Infile [-E]",
    "          Infile:  WP5 or 6 file. May include wildcards",
    "           -E process wildcard through directory trEE",
    "          Output to standard output. Pipe or redirect as needed",
};

std::string RightAligned(std::string text) {
  if (text.size() < 12) text.insert(0, 12 - text.size(), ' ');
  return text;
}

// Sizes are 32-bit in the report, as the file format's offsets are.
std::int32_t As32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

Status ReportFile(const DirEntry& entry, const std::string& directory) {
  // A folder is never opened as a file.
  if ((entry.attributes & kAttrDirectory) != 0) return {};
  const std::string full_name = directory + entry.name;
  File file;
  struct stat info {};
  if (!OpenForReadingWithRetry(full_name, file, &info)) return {};
  FileHeader header;
  const Result<bool> whole = ReadHeader(file, full_name, header);
  if (!whole.ok()) return whole.failure();
  if (!*whole || !HasWpSignature(header) || header.file_type != kFileTypeDocument) return {};
  // The size as the file stood when it was opened.
  const std::int64_t size = info.st_size;
  const std::string block =
      FormatReport(ForStream(stdout, full_name), header.document_area_offset, size);
  std::fwrite(block.data(), 1, block.size(), stdout);
  if (!file.Close()) return IoFailure(full_name, file.last_error());
  return {};
}

// Every file of the specification, from the folder down with -E; a
// subfolder that cannot be entered gets a line and sets `unentered`.
Status ReportFiles(FileSystem& fs, const std::string& spec, bool tree, bool& unentered) {
  const PathParts parts = SplitPath(spec);
  const std::string pattern = parts.name + parts.extension;
  if (tree) {
    const UnenterableFolder unenterable = [&unentered](const std::string& folder) {
      WriteTextLine(stdout, "Cannot enter folder " + folder);
      unentered = true;
    };
    return WalkTree(fs, parts.directory, pattern, kAttrAllKinds, ReportFile, unenterable,
                    EntryDetail::kKinds);
  }
  return WalkMatches(fs, parts.directory + pattern, kAttrAllKinds, ReportFile, EntryDetail::kKinds);
}

}  // namespace

std::string FormatThousands(std::int32_t number) {
  const std::string text = std::to_string(number);
  const std::string_view digits = std::string_view(text).substr(number < 0 ? 1 : 0);
  std::string out = number < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator before every digit that has a multiple of three behind it.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string FormatReport(const std::string& full_name, std::int64_t prefix_size,
                         std::int64_t total_size) {
  std::string out = "\n" + full_name + "\n";
  out += " Prefix " + RightAligned(FormatThousands(As32(prefix_size))) + "\n";
  out += " Text   " + RightAligned(FormatThousands(As32(total_size - prefix_size))) + "\n";
  out += " Total  " + RightAligned(FormatThousands(As32(total_size))) + "\n";
  return out;
}

std::span<const std::string_view> UsageLines() {
  return kUsage;
}

int Run(FileSystem& fs, std::span<const std::string> args) {
  if (args.empty()) UsageExit(kUsage);
  const Result<OptionGroups> options = ParseOptionGroups(args.subspan(1), "E");
  if (!options.ok()) FatalExit(options.failure());
  bool unentered = false;
  Status reported = ReportFiles(fs, ExpandPath(args[0]), options->Has('E'), unentered);
  if (reported.ok()) reported = FlushStandardOutput();
  if (!reported.ok()) FatalExit(reported.failure());
  return unentered ? 1 : 0;
}

}  // namespace wp::kestrand
