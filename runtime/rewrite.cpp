#include "runtime/rewrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "runtime/console.h"
#include "runtime/file_sets.h"
#include "runtime/file_stream.h"
#include "runtime/replacement_file.h"
#include "runtime/rewrite_guard.h"
#include "runtime/terminal_text.h"

namespace wp {
namespace {

// One line of the run on standard output, its names shown safely on a
// terminal.
void PrintLine(const std::string& line) {
  WriteTextLine(stdout, line);
}

// Argument 2 is the output name unless it is an option group. Option groups
// begin with "-" or "/"; since "/" also begins every absolute POSIX path, a
// "/" argument counts as an option group only when letters alone follow it
// ("/K", "/kt"), so that "/tmp/out.wpd" names a file.
bool LooksLikeOptionGroup(const std::string& arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return true;
  if (arg[0] != '/') return false;
  for (std::size_t i = 1; i < arg.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(arg[i]);
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// The rewrite of one file, step by step. Each step gives true to go on, or
// false to leave the file: skipped, or with a failure line (`failed_`).
class FileRewrite {
 public:
  FileRewrite(FileSystem& fs, const RewriteSettings& settings, RewriteTool& tool,
              const std::string& input_name)
      : fs_(fs), settings_(settings), tool_(tool), input_name_(input_name) {}
  FileRewrite(const FileRewrite&) = delete;
  FileRewrite& operator=(const FileRewrite&) = delete;
  // The tool's plan is dropped on every way out.
  ~FileRewrite() { tool_.Reset(); }

  // False when the file got a failure line.
  Result<bool> Run();

 private:
  Result<bool> ChooseNames();
  Result<bool> OpenInput();
  Result<bool> CheckAndPlan();
  Result<bool> CreateOutput();
  Result<bool> WriteOutput();
  Result<bool> PutInPlace();

  bool FailureLine(const std::string& line) {
    PrintLine(line);
    failed_ = true;
    return false;
  }
  // The line for an input that another program changed while it was read;
  // its name is left to what is there now.
  bool Changed() {
    output_.Discard();
    if (settings_.backup_mode) {
      return FailureLine(input_name_ + " changed while it was being rewritten; left as it is");
    }
    return FailureLine(input_name_ + " changed while it was being read; " + output_name_ +
                       " left as it is");
  }
  Status CheckCopy(CopyStatus status, const ByteReader& reader, const ByteWriter& writer) const;

  FileSystem& fs_;
  const RewriteSettings& settings_;
  RewriteTool& tool_;
  const std::string& input_name_;
  std::string output_name_;
  std::string backup_name_;
  File input_;
  struct stat input_stat_ {};
  FileSnapshot snapshot_;
  bool read_whole_ = true;  // the document area was copied to the end the file had
  ReplacementFile output_;
  bool failed_ = false;
};

Result<bool> FileRewrite::Run() {
  using Step = Result<bool> (FileRewrite::*)();
  for (Step step :
       {&FileRewrite::ChooseNames, &FileRewrite::OpenInput, &FileRewrite::CheckAndPlan,
        &FileRewrite::CreateOutput, &FileRewrite::WriteOutput, &FileRewrite::PutInPlace}) {
    Result<bool> go_on = (this->*step)();
    // A damaged file is a line of its own, and the run goes on with the
    // next; bytes that contradict the plan may be another program's
    // writing, though.
    if (!go_on.ok() && go_on.failure().damaged) {
      if (input_.is_open() && !Unchanged(input_name_, input_.fd(), snapshot_)) return Changed();
      return FailureLine(go_on.failure().message);
    }
    if (!go_on.ok()) return go_on.failure();
    if (!*go_on) return !failed_;
  }
  return true;
}

// In place the input keeps its name (its backup name is chosen once the
// input is locked); otherwise the output name must reach another file.
Result<bool> FileRewrite::ChooseNames() {
  if (settings_.backup_mode) {
    // A link stands for the file it leads to: that file is rewritten, and
    // its backup made beside it; the link stays as it was.
    output_name_ = FollowLink(input_name_);
    return true;
  }
  if (SameFile(fs_, input_name_, settings_.output_name)) {
    return FatalFailure("Input and output filenames must be different");
  }
  output_name_ = settings_.output_name;
  return true;
}

// The input is opened once, locked against other rewriting runs, and kept
// open until its new form is in place, so that what is planned, what is
// copied and what is checked at the end are one file.
Result<bool> FileRewrite::OpenInput() {
  // Rewriting in place replaces the input, so it needs the right to write
  // the input itself, not only its folder: a file the user may only read
  // is left alone, as an open for reading and writing would refuse it.
  if ((settings_.backup_mode && AccessAnyLength(input_name_, W_OK) != 0) ||
      OpenDocumentForReading(input_name_, input_) != DocumentOpen::kOpened) {
    return FailureLine("Cannot fine or process " + input_name_);
  }
  switch (LockInput(input_name_, input_, settings_.backup_mode, InputLockTimeout())) {
    case LockOutcome::kLocked:
    case LockOutcome::kNoLocks:
      break;
    case LockOutcome::kBusy:
      if (settings_.backup_mode) {
        return FailureLine(input_name_ + " is locked by another run; left as it is");
      }
      return FailureLine(input_name_ + " is locked by another run; " + output_name_ +
                         " left as it is");
    case LockOutcome::kFailed:
      return FailureLine("Cannot fine or process " + input_name_);
  }
  if (::fstat(input_.fd(), &input_stat_) != 0 || !TakeSnapshot(input_.fd(), snapshot_)) {
    return IoFailure(input_name_, errno);
  }
  // A new file under the name would leave the other names of the file
  // with its old bytes (a summary asked to go among them): such a file is
  // not rewritten in place.
  if (settings_.backup_mode && snapshot_.links > 1) {
    return FailureLine(input_name_ + " has other hard links; left as it is");
  }
  // The backup name is chosen under the lock, after any run that held it
  // has made its own.
  if (settings_.backup_mode) {
    const auto backup = FindBackupName(fs_, output_name_, settings_.backup_letter);
    if (!backup) {
      return FailureLine("Cannot make backup file for " + input_name_ + ". Not fixing it.");
    }
    backup_name_ = *backup;
  }
  return true;
}

Result<bool> FileRewrite::CheckAndPlan() {
  Result<bool> accepted = tool_.Check(input_name_, input_);
  if (!accepted.ok() || !*accepted) return accepted;
  return tool_.Plan(input_name_, input_);
}

Result<bool> FileRewrite::CreateOutput() {
  ReplacementOptions options;
  // In place the file keeps its owner where the system lets us.
  options.keep_owner = settings_.backup_mode;
  // A named output that is a link stands for its target; one that is a
  // device or named pipe is written into, never replaced.
  options.follow_link = !settings_.backup_mode;
  options.write_into_special = !settings_.backup_mode;
  if (!output_.Create(output_name_, options)) {
    return FailureLine("Cannot create output file for " + input_name_);
  }
  return true;
}

Status FileRewrite::CheckCopy(CopyStatus status, const ByteReader& reader,
                              const ByteWriter& writer) const {
  switch (status) {
    case CopyStatus::kOk:
      return {};
    case CopyStatus::kReadFailed:
      return IoFailure(input_name_, reader.last_error());
    case CopyStatus::kWriteFailed:
      return IoFailure(output_name_, writer.last_error());
    case CopyStatus::kShortInput:
      return DamagedFile(input_name_, "its packets run past its end");
    case CopyStatus::kBadPacket:
      return DamagedFile(input_name_, "its index gives impossible packet sizes");
    case CopyStatus::kNoExtension:
      return DamagedFile(input_name_, "its header extension cannot be read");
  }
  return DamagedFile(input_name_, "its packets cannot be copied");
}

Result<bool> FileRewrite::WriteOutput() {
  // One buffer serves every copy of the run.
  static std::vector<std::uint8_t> buffer(kCopyBlockSize);
  FileReader reader(input_);
  FileWriter writer(output_.file());
  if (Status written = CheckCopy(tool_.Write(reader, writer, buffer), reader, writer);
      !written.ok()) {
    return written.failure();
  }
  if (tool_.DocumentAreaWanted()) {
    // A document area that begins past the end of the file is a seek
    // beyond the end: the file is damaged.
    if (tool_.InputDocumentAreaOffset() > static_cast<std::uint64_t>(input_stat_.st_size)) {
      return DamagedFile(input_name_, "its text begins past its end");
    }
    if (!input_.Seek(tool_.InputDocumentAreaOffset())) {
      return IoFailure(input_name_, input_.last_error());
    }
    if (Status copied = CheckCopy(CopyRest(reader, writer, buffer), reader, writer); !copied.ok()) {
      return copied.failure();
    }
    // The copy runs to the end the file has now: one that grew or shrank
    // meanwhile was not read as it was planned.
    read_whole_ = input_.Tell() == static_cast<std::int64_t>(snapshot_.size);
  }
  if (settings_.copy_time) {
    const timespec times[2] = {input_stat_.st_atim, input_stat_.st_mtim};
    if (Status stamped = output_.SetTimes(times); !stamped.ok()) return stamped.failure();
  }
  return true;
}

Result<bool> FileRewrite::PutInPlace() {
  // Another program may have written into the file, or saved another file
  // under its name, while it was read: the new file would then lose that
  // work. The name is left to what is there now.
  if (!read_whole_) return Changed();
  // The flush to the disk can take long; it comes first, so that nothing
  // stands between the check and the rename that another program could
  // use to change the file unseen.
  if (Status flushed = output_.Flush(); !flushed.ok()) return flushed.failure();
  if (!Unchanged(input_name_, input_.fd(), snapshot_)) return Changed();
  const bool backup = settings_.backup_mode && settings_.keep_backup;
  if (Status placed = output_.Commit(backup ? backup_name_ : std::string()); !placed.ok()) {
    return placed.failure();
  }
  if (backup) PrintLine("Backup for " + output_name_ + " saved as " + backup_name_);
  // The lock goes with the file, once the new one is in place.
  input_.Close();
  return true;
}

}  // namespace

Result<RewriteCommandLine> ParseRewriteCommandLine(std::span<const std::string> args,
                                                   std::string_view known_letters,
                                                   char backup_letter) {
  RewriteCommandLine line;
  RewriteSettings& s = line.settings;
  s.input_spec = ExpandPath(args[0]);
  s.wildcard = HasWildcard(s.input_spec);
  s.backup_letter = backup_letter;
  std::size_t first_option = 1;
  if (args.size() >= 2 && !LooksLikeOptionGroup(args[1])) {
    s.output_name = args[1];
    s.backup_mode = s.wildcard;  // a wildcard input works in place
    first_option = 2;
  }
  Result<OptionGroups> options = ParseOptionGroups(args.subspan(first_option), known_letters);
  if (!options.ok()) return options.failure();
  line.options = *options;
  s.keep_backup = !line.options.Has('K');
  s.archive_only = line.options.Has('A');
  s.tree = line.options.Has('E');
  return line;
}

bool FileExists(FileSystem& fs, const std::string& name) {
  if (name.empty()) return false;
  const auto entry = fs.Stat(name);
  return entry && (entry->attributes & (kAttrDirectory | kAttrVolumeLabel)) == 0;
}

std::optional<std::string> FindBackupName(FileSystem& fs, const std::string& input_name,
                                          char letter) {
  const PathParts parts = SplitPath(input_name);
  const std::string base = parts.directory + parts.name + "." + letter;
  for (int k = 1; k <= 99; ++k) {
    const std::string candidate =
        base + static_cast<char>('0' + k / 10) + static_cast<char>('0' + k % 10);
    if (!FileExists(fs, candidate)) return candidate;
  }
  return std::nullopt;
}

Result<bool> RewriteFile(FileSystem& fs, const RewriteSettings& settings, RewriteTool& tool,
                         const std::string& input_name) {
  FileRewrite rewrite(fs, settings, tool, input_name);
  return rewrite.Run();
}

Result<int> RunRewrite(FileSystem& fs, const RewriteSettings& settings, RewriteTool& tool) {
  bool all_well = true;
  const auto process = [&](const std::string& name) -> Status {
    Result<bool> rewritten = RewriteFile(fs, settings, tool, name);
    if (!rewritten.ok()) return rewritten.failure();
    if (!*rewritten) all_well = false;
    return {};
  };
  Status processed;
  if (settings.wildcard) {
    const UnenterableFolder unenterable = [&](const std::string& folder) {
      PrintLine("Cannot enter folder " + folder);
      all_well = false;
    };
    const SkippedFile read_only = [&](const std::string& name) {
      PrintLine(name + " is read-only; left as it is");
      all_well = false;
    };
    processed = CollectAndProcess(fs, settings.input_spec, settings.archive_only, settings.tree,
                                  process, kDefaultCollectBudget, unenterable, read_only);
  } else if (!IsPlainFile(fs, settings.input_spec)) {
    processed = FatalFailure("Problem with file " + settings.input_spec);
  } else {
    processed = process(settings.input_spec);
  }
  if (!processed.ok()) return processed.failure();
  if (Status flushed = FlushStandardOutput(); !flushed.ok()) return flushed.failure();
  ShowDone();
  return all_well ? 0 : 1;
}

Result<std::optional<PacketIndex>> ReadIndexForRewrite(const std::string& input_name, File& input,
                                                       const FileHeader& header,
                                                       ExtensionMode mode) {
  FileReader reader(input);
  Result<IndexReadResult> read = ReadIndex(reader, input_name, header, mode, ReadStyle::kUncounted);
  if (!read.ok()) return read.failure();
  if (read->status == IndexStatus::kTruncated) {
    return DamagedFile(input_name, "its index is cut short");
  }
  if (read->status != IndexStatus::kOk) return std::optional<PacketIndex>();
  return std::optional<PacketIndex>(std::move(read->index));
}

}  // namespace wp
