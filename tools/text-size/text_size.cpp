#include "tools/text-size/text_size.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/file_header.h"
#include "formats/inventory.h"
#include "runtime/console.h"
#include "runtime/file.h"
#include "runtime/file_sets.h"
#include "runtime/file_stream.h"
#include "runtime/name_list.h"
#include "runtime/option_groups.h"
#include "runtime/terminal_text.h"
#include "tools/text-size/inventory_output.h"

namespace wp::kestrand {
namespace {

constexpr std::string_view kUsage[] = {
    "Usage: Kestrand Infile [-E]",
    "          Infile:  WP5 or 6 file. May include wildcards",
    "           -E process wildcard through directory trEE",
    "          Output to standard output. Pipe or redirect as needed",
};

std::optional<ReportFormat> ParseFormat(std::string_view argument) {
  if (argument == "--format=text") return ReportFormat::kText;
  if (argument == "--format=jsonl") return ReportFormat::kJsonLines;
  if (argument == "--format=csv") return ReportFormat::kCsv;
  return std::nullopt;
}

std::string RightAligned(std::string text) {
  if (text.size() < 12) text.insert(0, 12 - text.size(), ' ');
  return text;
}

// Sizes are 32-bit in the report, as the file format's offsets are.
std::int32_t As32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// The per-file step of every format. Text: the size block of each
// document; JSON Lines and CSV: a record of every file with the
// WordPerfect signature, and one with its error for a file that cannot be
// opened or read.
class Reporter {
 public:
  explicit Reporter(const Options& options) : options_(options) {}

  void Start() {
    if (options_.format == ReportFormat::kCsv && options_.header) Emit(CsvHeaderRow());
  }

  // An entry of a wildcard or tree search, in `directory`.
  Status ReportEntry(const DirEntry& entry, const std::string& directory) {
    // A folder is never opened as a file.
    if ((entry.attributes & kAttrDirectory) != 0) return {};
    return ReportName(directory + entry.name, NameOrigin::kFound);
  }

  // A name of a list, taken literally: one that cannot be opened gets its
  // line in every format.
  Status ReportListed(const std::string& name) { return ReportName(name, NameOrigin::kListed); }

  bool any_unreadable() const { return any_unreadable_; }

 private:
  enum class NameOrigin { kFound, kListed };

  Status ReportName(const std::string& full_name, NameOrigin origin) {
    File file;
    struct stat info {};
    switch (OpenDocumentForReading(full_name, file, &info)) {
      case DocumentOpen::kOpened:
        break;
      case DocumentOpen::kFailed:
        // A found file that cannot be opened drops out of the text report.
        if (options_.format == ReportFormat::kText && origin == NameOrigin::kFound) return {};
        return Unreadable(full_name, std::strerror(errno));
      case DocumentOpen::kNotRegular:
        // A named pipe, a terminal or another device is never read: it
        // could keep the run waiting for good. It gets its line.
        return Unreadable(full_name, std::string(kNotRegularReason));
    }
    FileHeader header;
    std::uint8_t raw[kFileHeaderSize];
    const std::ptrdiff_t got = ReadFully(file, raw);
    if (got < 0) {
      if (options_.format == ReportFormat::kText) return IoFailure(full_name, file.last_error());
      return Unreadable(full_name, std::strerror(file.last_error()));
    }
    const bool whole =
        ReadFileHeader(ByteSpan(raw, static_cast<std::size_t>(got)), header) == kFileHeaderSize;
    if (!whole || !HasWpSignature(header)) return {};
    // The size as the file stood when it was opened.
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (options_.format == ReportFormat::kText) {
      if (header.file_type != kFileTypeDocument) return {};
      Emit(FormatReport(ForStream(stdout, full_name), header.document_area_offset,
                        static_cast<std::int64_t>(size)));
      if (!file.Close()) return IoFailure(full_name, file.last_error());
      return {};
    }
    InventoryRecord record;
    record.path = full_name;
    record.mtime = info.st_mtime;
    record.header = header;
    FileReader reader(file);
    record.inventory = TakeInventory(reader, header, size);
    if (record.inventory.read_error != 0) {
      return Unreadable(full_name, std::strerror(record.inventory.read_error));
    }
    EmitRecord(record);
    return {};
  }

  // Reads up to the whole of `buffer`, as a file may deliver less at once.
  static std::ptrdiff_t ReadFully(File& file, std::span<std::uint8_t> buffer) {
    std::size_t have = 0;
    while (have < buffer.size()) {
      const std::ptrdiff_t got = file.Read(buffer.subspan(have));
      if (got < 0) return -1;
      if (got == 0) break;
      have += static_cast<std::size_t>(got);
    }
    return static_cast<std::ptrdiff_t>(have);
  }

  Status Unreadable(const std::string& name, const std::string& reason) {
    any_unreadable_ = true;
    if (options_.format == ReportFormat::kText) {
      WriteTextLine(stdout, "Cannot open " + name + ": " + reason);
      return {};
    }
    InventoryRecord record;
    record.path = name;
    record.error = reason;
    EmitRecord(record);
    return {};
  }

  // Into a pipe or a file a record keeps the exact bytes of its name; on
  // a terminal every byte that could steer it is shown escaped.
  void EmitRecord(const InventoryRecord& record) {
    const std::string line =
        options_.format == ReportFormat::kCsv ? CsvRecordRow(record) : JsonRecordLine(record);
    Emit(IsTerminalStream(stdout) ? EscapeRecordForTerminal(line) : line);
  }

  static void Emit(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

  const Options& options_;
  bool any_unreadable_ = false;
};

// Every file of the specification, from the folder down with -E; a
// subfolder that cannot be entered gets a line and sets `unentered`.
Status ReportFiles(FileSystem& fs, Reporter& reporter, const Options& options, bool& unentered) {
  const std::string spec = ExpandPath(options.spec);
  const bool tree = options.tree;
  // The machine-readable outputs keep standard output to their records.
  std::FILE* notes = options.format == ReportFormat::kText ? stdout : ConsoleDevice();
  const PathParts parts = SplitPath(spec);
  const std::string pattern = parts.name + parts.extension;
  const VisitEntry visit = [&reporter](const DirEntry& entry, const std::string& directory) {
    return reporter.ReportEntry(entry, directory);
  };
  if (tree) {
    const UnenterableFolder unenterable = [&unentered, notes](const std::string& folder) {
      WriteTextLine(notes, "Cannot enter folder " + folder);
      unentered = true;
    };
    return WalkTree(fs, parts.directory, pattern, kAttrAllKinds, visit, unenterable,
                    EntryDetail::kKinds);
  }
  return WalkMatches(fs, parts.directory + pattern, kAttrAllKinds, visit, EntryDetail::kKinds);
}

// Every name of the list, in its order, as it arrives.
Status ReportListedFiles(Reporter& reporter, const std::string& source) {
  Result<NameList> list = NameList::Open(source);
  if (!list.ok()) return list.failure();
  while (true) {
    Result<std::optional<std::string>> name = list->Next();
    if (!name.ok()) return name.failure();
    if (!name->has_value()) return {};
    if (Status reported = reporter.ReportListed(**name); !reported.ok()) return reported;
  }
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

Result<std::optional<Options>> ParseCommandLine(std::span<const std::string> args) {
  Options options;
  std::vector<std::string> rest;
  for (const std::string& arg : args) {
    if (!arg.starts_with("--")) {
      rest.push_back(arg);
    } else if (const auto format = ParseFormat(arg)) {
      options.format = *format;
    } else if (arg == "--no-header") {
      options.header = false;
    } else if (auto list = FilesFromOption(arg)) {
      if (list->empty()) return FatalFailure("Command Line Error: " + arg + " names no list");
      options.files_from = std::move(*list);
    } else {
      return FatalFailure("Command Line Error: " + arg);
    }
  }
  std::span<const std::string> groups(rest);
  if (!options.files_from) {
    if (rest.empty()) return std::optional<Options>();
    options.spec = rest.front();
    groups = groups.subspan(1);
  } else if (!rest.empty()) {
    // Listed names are taken literally: no specification, no tree walk.
    return FatalFailure("Command Line Error: " + rest.front());
  }
  const Result<OptionGroups> letters = ParseOptionGroups(groups, "E");
  if (!letters.ok()) return letters.failure();
  options.tree = letters->Has('E');
  return std::optional<Options>(std::move(options));
}

bool WritesRecords(std::span<const std::string> args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    const auto format = ParseFormat(arg);
    return format && *format != ReportFormat::kText;
  });
}

int Run(FileSystem& fs, std::span<const std::string> args) {
  const Result<std::optional<Options>> parsed = ParseCommandLine(args);
  if (!parsed.ok()) FatalExit(parsed.failure());
  if (!parsed->has_value()) UsageExit(kUsage);
  const Options& options = **parsed;
  Reporter reporter(options);
  reporter.Start();
  bool unentered = false;
  Status reported = options.files_from ? ReportListedFiles(reporter, *options.files_from)
                                       : ReportFiles(fs, reporter, options, unentered);
  if (reported.ok()) reported = FlushStandardOutput();
  if (!reported.ok()) FatalExit(reported.failure());
  return unentered || reporter.any_unreadable() ? 1 : 0;
}

}  // namespace wp::kestrand
