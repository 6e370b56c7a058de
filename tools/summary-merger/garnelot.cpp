#include "tools/summary-merger/garnelot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "formats/file_header.h"
#include "formats/index_area.h"
#include "runtime/console.h"
#include "runtime/file.h"
#include "runtime/file_sets.h"
#include "runtime/file_stream.h"
#include "runtime/interrupt.h"
#include "tools/summary-merger/volume_label.h"

namespace wp::garnelot {

const std::array<std::string_view, 16> kUsageLines = {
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
    "          Default ignores file if no summary",
    "          -E  process wildcard through directory trEE",
    "          -Dmmddyy or -Dmmddyyyy process only files this Date or later",
    "              (do not combine -D with other options)",
};

namespace {

constexpr int kRevisionDate = 39;

// A number of up to 4 digits after trailing blanks are removed.
std::optional<unsigned> DatePart(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

CommandLine Error(std::string message) {
  CommandLine result;
  result.outcome = ParseOutcome::kError;
  result.message = std::move(message);
  return result;
}

}  // namespace

bool IsOptionArgument(std::string_view argument) {
  if (argument.empty()) return false;
  if (argument[0] == '-') return true;
  return argument[0] == '/' && argument.find('/', 1) == std::string_view::npos;
}

std::optional<std::uint32_t> ParseDateOption(std::string_view argument) {
  if (argument.size() < 2) return std::nullopt;
  const std::string_view rest = argument.substr(2);
  if (rest.size() < 6 || rest.size() > 8) return std::nullopt;
  const auto month = DatePart(rest.substr(0, 2));
  const auto day = DatePart(rest.substr(2, 2));
  const auto year_part = DatePart(rest.substr(4));
  if (!month || !day || !year_part) return std::nullopt;
  unsigned year = *year_part;
  if (year < 100) year += 1900;
  if (*month > 12 || *day > 31 || year < 1980 || year > 2099) return std::nullopt;
  const std::uint32_t date = ((year - 1980) << 9) | (*month << 5) | *day;
  return date << 16;
}

CommandLine ParseCommandLine(std::span<const std::string> args,
                             std::string_view current_directory) {
  CommandLine result;
  if (args.size() < 2) {
    result.outcome = ParseOutcome::kUsage;
    return result;
  }
  Options& o = result.options;
  bool output_given = false;
  bool config_given = false;
  for (const std::string& arg : args) {
    if (!IsOptionArgument(arg)) {
      if (o.inputs.size() == kMaxInputs) return Error("Too many Infiles");
      o.inputs.push_back(arg);
      continue;
    }
    const char key =
        arg.size() > 1 ? static_cast<char>(UpcaseChar(static_cast<unsigned char>(arg[1]))) : 0;
    if (key == 'O') {
      if (output_given) return Error("Command line error");
      output_given = true;
      const std::string name = arg.substr(2);
      if (!name.empty()) o.output_name = ExpandPath(name, current_directory);
    } else if (key == 'G') {
      if (config_given) return Error("Command line error");
      config_given = true;
      o.config_name = arg.substr(2);
    } else if (key == 'D') {
      o.date_limit = ParseDateOption(arg);
      if (!o.date_limit) return Error("Command line error " + arg);
    } else {
      for (std::size_t i = 1; i < arg.size(); ++i) {
        switch (UpcaseChar(static_cast<unsigned char>(arg[i]))) {
          case 'A':
            o.include_all = true;
            break;
          case 'B':
            o.top_if_blank = true;
            break;
          case 'C':
            o.top_for_missing = true;
            break;
          case 'E':
            o.tree_walk = true;
            break;
          case 'R':
            o.replace_abstract = true;
            break;
          case 'S':
            o.stdout_info = true;
            break;
          case 'U':
            o.update_output = true;
            break;
          default:
            return Error("Command line error " + arg);
        }
      }
    }
  }
  if (o.inputs.empty()) return Error("No input files specified");
  if (o.output_name.empty()) return Error("No output file specified");
  return result;
}

WantedFields DefaultWantedFields() {
  WantedFields wanted{};
  for (int id : {39, 14, 17, 18, 5, 48, 46, 2, 26, 1}) wanted[static_cast<std::size_t>(id)] = true;
  return wanted;
}

Configuration ParseConfiguration(std::string_view text, const std::string& name) {
  Configuration config;
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    if (pos == text.size()) break;  // the end reads as 0
    std::size_t end = pos;
    while (end < text.size() && !is_space(text[end])) ++end;
    std::string_view token = text.substr(pos, end - pos);
    if (token[0] == '+') token.remove_prefix(1);
    bool valid = !token.empty();
    bool too_big = false;
    unsigned long value = 0;
    for (char c : token) {
      if (c < '0' || c > '9') {
        valid = false;
        break;
      }
      value = value * 10 + static_cast<unsigned long>(c - '0');
      if (value > kSummaryFieldCount) too_big = true;
      if (value > 100000) value = 100000;  // large enough to be too big, small enough not to wrap
    }
    if (!valid) {
      config.error = "Error in " + name + "  Stray character?";
      return config;
    }
    if (too_big) {
      config.error = "Number too big in " + name;
      return config;
    }
    if (value > 0) config.wanted[value] = true;
    // Only the first number of a line counts.
    pos = end;
    while (pos < text.size() && text[pos] != '\n') ++pos;
  }
  return config;
}

std::string NoSummaryLine(const std::string& full_name, std::uint64_t size,
                          std::uint32_t packed_time) {
  return full_name + " " + std::to_string(size) + " " + PackedDateText(packed_time);
}

namespace {

// What must be undone when the run ends before the output is complete: an
// updated file goes back to its old length, a new file is removed.
struct OutputRollback {
  bool active = false;
  bool update = false;
  int fd = -1;
  std::string name;
  std::int64_t old_length = 0;
  FileIdentity identity;
};
OutputRollback g_rollback;

void RollBackOutput() {
  if (!g_rollback.active) return;
  g_rollback.active = false;
  if (g_rollback.update) {
    if (g_rollback.fd >= 0) {
      if (::ftruncate(g_rollback.fd, g_rollback.old_length) != 0) { /* nothing more to try */
      }
    } else if (::truncate(g_rollback.name.c_str(), g_rollback.old_length) != 0) {
      // The file is gone or cannot be written; nothing more can be done.
    }
    return;
  }
  // Remove the new file, but only while the name still reaches it.
  struct stat st {};
  if (::stat(g_rollback.name.c_str(), &st) == 0 &&
      static_cast<std::uint64_t>(st.st_dev) == g_rollback.identity.device &&
      static_cast<std::uint64_t>(st.st_ino) == g_rollback.identity.inode) {
    ::unlink(g_rollback.name.c_str());
  }
}

std::optional<FileIdentity> IdentityOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

class Merger {
 public:
  Merger(FileSystem& fs, const Options& options, const WantedFields& wanted)
      : fs_(fs), options_(options), wanted_(wanted) {
    choice_.top_if_blank = options.top_if_blank;
    choice_.top_for_missing = options.top_for_missing;
    choice_.replace_abstract = options.replace_abstract;
  }

  void OpenOutput();
  void MergeSpecification(const std::string& spec);
  // Writes out the buffer and closes the output; the output is complete.
  void Finish();
  std::uint64_t count() const { return count_; }

 private:
  void MergeFile(const DirEntry& entry, const std::string& directory);
  void WriteRecord(File& file, const std::string& full_name, const DirEntry& entry,
                   const FileHeader& header);
  std::optional<LoadedSummary> LoadSummary(File& file, const std::string& full_name,
                                           const FileHeader& header);
  void WriteOut();

  FileSystem& fs_;
  const Options& options_;
  const WantedFields& wanted_;
  AbstractChoice choice_;
  File output_;
  FileIdentity output_identity_;
  Bytes buffer_;
  std::string label_;
  std::uint64_t count_ = 0;
};

void Merger::OpenOutput() {
  const std::string& name = options_.output_name;
  const auto existing = fs_.Stat(name);
  const bool update = options_.update_output && existing &&
                      (existing->attributes & (kAttrDirectory | kAttrVolumeLabel)) == 0;
  if (update) {
    // Opened without waiting: a named pipe or device named as the file to
    // update holds no merge file and must not hold the run either.
    const int fd = ::open(name.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) FatalExit("Unable to create output file");
    output_ = File(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) IoErrorExit(name, errno);
    if (!S_ISREG(st.st_mode)) FatalExit("File to update is not secondary merge file");
    std::uint8_t raw[kFileHeaderSize];
    const std::ptrdiff_t got = output_.Read(raw);
    FileHeader header;
    if (got != static_cast<std::ptrdiff_t>(kFileHeaderSize) ||
        ReadFileHeader(ByteSpan(raw, kFileHeaderSize), header) < kFileHeaderSize ||
        !IsWp6Document(header)) {
      FatalExit("File to update is not secondary merge file");
    }
    const std::int64_t length = output_.Size();
    if (length < 0) IoErrorExit(name, output_.last_error());
    g_rollback.update = true;
    g_rollback.old_length = length;
  } else {
    if (!OpenForWriting(name, output_)) FatalExit("Unable to create output file");
    buffer_.assign(kNewFileStart.begin(), kNewFileStart.end());
    g_rollback.update = false;
  }
  struct stat st {};
  if (::fstat(output_.fd(), &st) != 0) IoErrorExit(name, errno);
  output_identity_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  g_rollback.fd = output_.fd();
  g_rollback.name = name;
  g_rollback.identity = output_identity_;
  // Only an ordinary file is cut back or removed; a device or named pipe
  // that the records went to (/dev/null, a terminal) stays where it is.
  g_rollback.active = S_ISREG(st.st_mode);
  std::atexit(RollBackOutput);
  // Ctrl-C or a termination request undoes the run the same way.
  SetInterruptUndo(RollBackOutput);
}

void Merger::WriteOut() {
  if (buffer_.empty()) return;
  if (!output_.Write(buffer_)) IoErrorExit(options_.output_name, output_.last_error());
  buffer_.clear();
}

void Merger::Finish() {
  WriteOut();
  g_rollback.fd = -1;
  if (!output_.Close()) IoErrorExit(options_.output_name, output_.last_error());
  g_rollback.active = false;
}

void Merger::MergeSpecification(const std::string& spec) {
  const std::string expanded = ExpandPath(spec);
  const PathParts parts = SplitPath(expanded);
  label_ = VolumeLabel(parts.directory);
  const VisitEntry visit = [this](const DirEntry& entry, const std::string& directory) {
    MergeFile(entry, directory);
  };
  if (options_.tree_walk) {
    WalkTree(fs_, parts.directory, parts.name + parts.extension, 0, visit);
  } else {
    WalkMatches(fs_, expanded, 0, visit);
  }
}

void Merger::MergeFile(const DirEntry& entry, const std::string& directory) {
  if (options_.date_limit && entry.packed_time < *options_.date_limit) return;
  const std::string full_name = directory + entry.name;
  if (full_name == options_.output_name) return;
  File file;
  if (!OpenForReadingWithRetry(full_name, file)) return;
  // The output is never read as an input, whatever name reaches it.
  const auto identity = IdentityOf(file.fd());
  if (identity && *identity == output_identity_) return;
  FileHeader header;
  if (ReadHeaderOrExit(file, full_name, header) && IsWp6Document(header)) {
    WriteRecord(file, full_name, entry, header);
  }
  if (!file.Close()) IoErrorExit(full_name, file.last_error());
}

std::optional<LoadedSummary> Merger::LoadSummary(File& file, const std::string& full_name,
                                                 const FileHeader& header) {
  FileReader reader(file);
  const IndexReadResult read =
      ReadPacketIndex(reader, header, ExtensionMode::kSkip, ReadStyle::kCounted);
  switch (read.status) {
    case IndexStatus::kOk:
      break;
    case IndexStatus::kInsufficientMemory:
      FatalExit("Insufficient memory");
    case IndexStatus::kReadFailed:
      IoErrorExit(full_name, reader.last_error());
    default:
      return std::nullopt;
  }
  const auto number = FindPacket(read.index, kPacketSummary);
  if (!number) return std::nullopt;
  const IndexEntry* entry = PacketEntry(read.index, *number);
  const std::int64_t file_size = file.Size();
  if (file_size < 0) IoErrorExit(full_name, file.last_error());
  // The size is taken as stored, unsigned: a packet that ends beyond the end
  // of the file is a read failure that ends the run.
  const std::uint64_t size = static_cast<std::uint32_t>(entry->size);
  if (entry->offset + size > static_cast<std::uint64_t>(file_size)) IoErrorExit(full_name, EIO);
  if (size > kSummaryMemoryBudget) FatalExit("Insufficient memory");
  // Checked against the file's length above: the packet is read in one piece.
  Bytes packet(static_cast<std::size_t>(size));
  if (!file.Seek(entry->offset)) IoErrorExit(full_name, file.last_error());
  const std::ptrdiff_t got = file.Read(packet);
  if (got < 0) IoErrorExit(full_name, file.last_error());
  if (static_cast<std::size_t>(got) < packet.size()) IoErrorExit(full_name, EIO);
  return MakeLoadedSummary(std::move(packet));
}

void Merger::WriteRecord(File& file, const std::string& full_name, const DirEntry& entry,
                         const FileHeader& header) {
  const bool password = IsPasswordProtected(header);
  std::optional<LoadedSummary> summary;
  if (!password) summary = LoadSummary(file, full_name, header);
  const bool written = summary || password || options_.include_all;
  if (!summary && options_.stdout_info) {
    const std::string line = NoSummaryLine(full_name, entry.size, entry.packed_time) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  if (!written) return;
  ++count_;
  RecordFacts facts;
  facts.volume_label = label_;
  facts.directory = SplitPath(full_name).directory;
  facts.entry_name = entry.name;
  facts.size = entry.size;
  facts.packed_time = entry.packed_time;
  facts.password_protected = password;
  const auto top_of_file = [&]() {
    Bytes block(kTopOfFileBlock);
    if (!file.Seek(header.document_area_offset)) IoErrorExit(full_name, file.last_error());
    const std::ptrdiff_t got = file.Read(block);
    if (got < 0) IoErrorExit(full_name, file.last_error());
    block.resize(static_cast<std::size_t>(got));
    return block;
  };
  AppendRecord(facts, summary ? &*summary : nullptr, wanted_, choice_, top_of_file, buffer_);
  if (buffer_.size() > kFlushThreshold) WriteOut();
}

Bytes ReadWholeFile(const std::string& name, bool& ok) {
  ok = false;
  File file;
  if (!OpenForReading(name, file)) return {};
  Bytes bytes;
  std::uint8_t block[4096];
  while (true) {
    const std::ptrdiff_t got = file.Read(block);
    if (got < 0) return {};
    bytes.insert(bytes.end(), block, block + got);
    if (got < static_cast<std::ptrdiff_t>(sizeof block)) break;
  }
  ok = true;
  return bytes;
}

void WriteConsoleLines(std::span<const std::string_view> lines) {
  std::FILE* con = ConsoleDevice();
  for (std::string_view line : lines) {
    std::fwrite(line.data(), 1, line.size(), con);
    std::fputs("\n", con);
  }
  std::fflush(con);
}

}  // namespace

int Run(FileSystem& fs, std::span<const std::string> args) {
  char cwd[4096];
  const std::string current = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
  const CommandLine command = ParseCommandLine(args, current);
  if (command.outcome == ParseOutcome::kUsage) {
    WriteConsoleLines(kUsageLines);
    return 0;
  }
  if (command.outcome == ParseOutcome::kError) FatalExit(command.message);
  Options options = command.options;

  WantedFields wanted = DefaultWantedFields();
  if (!options.config_name.empty()) {
    bool ok = false;
    const Bytes text = ReadWholeFile(options.config_name, ok);
    if (!ok) FatalExit("Problem reading " + options.config_name);
    const Configuration config = ParseConfiguration(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
        options.config_name);
    if (config.error) FatalExit(*config.error);
    wanted = config.wanted;
  }
  wanted[kRevisionDate] = false;
  if (options.top_for_missing) options.include_all = true;

  Merger merger(fs, options, wanted);
  merger.OpenOutput();
  for (const std::string& input : options.inputs) {
    if (!input.empty() && input[0] == '@') {
      const std::string list_name = input.substr(1);
      const auto lines = ReadListFile(list_name);
      if (!lines) {
        std::printf(" Unable to find or open %s\n", list_name.c_str());
        continue;
      }
      for (const std::string& line : *lines) merger.MergeSpecification(line);
    } else {
      merger.MergeSpecification(input);
    }
  }
  if (std::fflush(stdout) != 0) IoErrorExit("standard output", errno);
  // The output is complete before its count is reported.
  merger.Finish();
  std::FILE* con = ConsoleDevice();
  std::fprintf(con, "Added %llu summaries to %s\n", static_cast<unsigned long long>(merger.count()),
               options.output_name.c_str());
  std::fflush(con);
  return 0;
}

}  // namespace wp::garnelot
