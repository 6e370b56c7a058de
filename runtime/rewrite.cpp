#include "runtime/rewrite.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/file_sets.h"
#include "runtime/file_stream.h"
#include "runtime/temporary_file.h"

namespace wp {
namespace {

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

[[noreturn]] void FailRewrite(TemporaryFile& temp, const std::string& name, int error_number) {
  temp.Discard();
  IoErrorExit(name, error_number);
}

// Flushes a directory entry change to the disk; best effort, as some file
// systems cannot sync a directory.
void SyncDirectoryOf(const std::string& name) {
  const std::string directory = SplitPath(ExpandPath(name)).directory;
  const int fd =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Gives the input its backup name as well, without ever replacing a file
// that took that name meanwhile. A hard link keeps the document under its
// own name until the new file replaces it; file systems without links
// (FAT) get an exclusive rename. Sets `moved` when the input's name is gone.
bool MakeBackup(FileSystem& fs, const std::string& input, const std::string& backup, bool& moved) {
  moved = false;
  if (::link(input.c_str(), backup.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  if (::renameat2(AT_FDCWD, input.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) == 0) {
    moved = true;
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (FileExists(fs, backup)) {
    errno = EEXIST;
    return false;
  }
  if (::rename(input.c_str(), backup.c_str()) != 0) return false;
  moved = true;
  return true;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

namespace {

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

}  // namespace

RewriteCommandLine ParseRewriteCommandLine(std::span<const std::string> args,
                                           std::string_view known_letters, char backup_letter) {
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
  line.options = ParseOptionGroupsOrExit(args.subspan(first_option), known_letters);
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

bool RewriteFile(FileSystem& fs, const RewriteSettings& settings, RewriteTool& tool,
                 const std::string& input_name) {
  struct ResetPlan {
    RewriteTool& tool;
    ~ResetPlan() { tool.Reset(); }
  } reset{tool};

  std::string output_name;
  std::string backup_name;
  if (settings.backup_mode) {
    const auto backup = FindBackupName(fs, input_name, settings.backup_letter);
    if (!backup) {
      PrintLine("Cannot make backup file for " + input_name + ". Not fixing it.");
      return false;
    }
    backup_name = *backup;
    output_name = input_name;
  } else {
    if (SameFile(fs, input_name, settings.output_name)) {
      FatalExit("Input and output filenames must be different");
    }
    output_name = settings.output_name;
  }

  // Rewriting in place replaces the input, so it needs the right to write
  // the input itself, not only its folder: a file the user may only read
  // is left alone, as an open for reading and writing would refuse it.
  File input;
  if ((settings.backup_mode && ::access(input_name.c_str(), W_OK) != 0) ||
      !OpenForReading(input_name, input)) {
    PrintLine("Cannot fine or process " + input_name);
    return false;
  }
  if (!tool.Check(input_name, input)) return true;
  if (!tool.Plan(input_name, input)) return true;
  input.Close();

  if (!OpenForReading(input_name, input)) {
    PrintLine("Cannot process " + input_name);
    return false;
  }
  struct stat input_stat {};
  if (::fstat(input.fd(), &input_stat) != 0) IoErrorExit(input_name, errno);

  // The output must be a name a file can be created under, as an open for
  // writing would demand; the file itself is made under a temporary name.
  mode_t mode = input_stat.st_mode & 07777;
  bool can_create = !output_name.empty() && output_name.back() != '/';
  if (!settings.backup_mode && can_create) {
    struct stat out_stat {};
    if (::stat(output_name.c_str(), &out_stat) == 0) {
      can_create = !S_ISDIR(out_stat.st_mode) && ::access(output_name.c_str(), W_OK) == 0;
      mode = out_stat.st_mode & 07777;
    } else {
      mode = 0666 & ~CurrentUmask();
    }
  }
  TemporaryFile temp;
  if (!can_create || !temp.Create(SplitPath(ExpandPath(output_name)).directory, ".wputils-")) {
    input.Close();
    PrintLine("Cannot create output file for " + input_name);
    return false;
  }

  // One buffer serves every copy of the run.
  static std::vector<std::uint8_t> buffer(kCopyBlockSize);
  FileReader reader(input);
  FileWriter writer(temp.file);
  auto check = [&](CopyStatus status) {
    switch (status) {
      case CopyStatus::kOk:
        return;
      case CopyStatus::kReadFailed:
        FailRewrite(temp, input_name, reader.last_error());
      case CopyStatus::kWriteFailed:
        FailRewrite(temp, output_name, writer.last_error());
      case CopyStatus::kShortInput:
      case CopyStatus::kBadPacket:
        // Packet data or a size that the file does not really hold.
        FailRewrite(temp, input_name, EIO);
      case CopyStatus::kNoExtension:
        FailRewrite(temp, input_name, EINVAL);
    }
  };
  check(tool.Write(reader, writer, buffer));
  if (tool.DocumentAreaWanted()) {
    // A document area that begins past the end of the file is a seek
    // beyond the end: the file is damaged.
    if (tool.InputDocumentAreaOffset() > static_cast<std::uint64_t>(input_stat.st_size)) {
      FailRewrite(temp, input_name, EIO);
    }
    if (!input.Seek(tool.InputDocumentAreaOffset())) {
      FailRewrite(temp, input_name, input.last_error());
    }
    check(CopyRest(reader, writer, buffer));
  }
  if (settings.backup_mode) {
    // In place the file keeps its owner where the system lets us.
    if (::fchown(temp.file.fd(), input_stat.st_uid, input_stat.st_gid) != 0) {
      // Not owner of the file: it stays ours, with the input's mode.
    }
  }
  if (::fchmod(temp.file.fd(), mode) != 0) FailRewrite(temp, output_name, errno);
  if (settings.copy_time) {
    const struct timespec times[2] = {input_stat.st_atim, input_stat.st_mtim};
    if (::futimens(temp.file.fd(), times) != 0) FailRewrite(temp, output_name, errno);
  }
  if (!temp.file.Sync()) FailRewrite(temp, output_name, temp.file.last_error());
  if (!temp.file.Close()) FailRewrite(temp, output_name, temp.file.last_error());
  input.Close();

  if (settings.backup_mode && settings.keep_backup) {
    bool moved = false;
    if (!MakeBackup(fs, input_name, backup_name, moved)) FailRewrite(temp, input_name, errno);
    if (::rename(temp.path().c_str(), input_name.c_str()) != 0) {
      const int error = errno;
      if (moved)
        ::rename(backup_name.c_str(), input_name.c_str());
      else
        ::unlink(backup_name.c_str());
      FailRewrite(temp, input_name, error);
    }
  } else if (::rename(temp.path().c_str(), output_name.c_str()) != 0) {
    FailRewrite(temp, output_name, errno);
  }
  temp.Committed();
  SyncDirectoryOf(output_name);

  if (settings.backup_mode && settings.keep_backup) {
    PrintLine("Backup for " + output_name + " saved as " + backup_name);
  }
  return true;
}

int RunRewrite(FileSystem& fs, const RewriteSettings& settings, RewriteTool& tool) {
  bool all_well = true;
  auto process = [&](const std::string& name) {
    if (!RewriteFile(fs, settings, tool, name)) all_well = false;
  };
  if (settings.wildcard) {
    CollectAndProcessOrExit(fs, settings.input_spec, settings.archive_only, settings.tree, process);
  } else {
    if (!IsPlainFile(fs, settings.input_spec)) {
      FatalExit("Problem with file " + settings.input_spec);
    }
    process(settings.input_spec);
  }
  if (std::fflush(stdout) != 0) IoErrorExit("standard output", errno);
  std::FILE* console = ConsoleDevice();
  std::fputs("DONE\n", console);
  std::fflush(console);
  return all_well ? 0 : 1;
}

std::optional<PacketIndex> ReadIndexForRewrite(const std::string& input_name, File& input,
                                               const FileHeader& header, ExtensionMode mode) {
  FileReader reader(input);
  IndexReadResult read = ReadPacketIndex(reader, header, mode, ReadStyle::kUncounted);
  switch (read.status) {
    case IndexStatus::kOk:
      return std::move(read.index);
    case IndexStatus::kNoIndex:
      return std::nullopt;
    case IndexStatus::kInsufficientMemory:
      FatalExit("Insufficient memory");
    case IndexStatus::kTruncated:
      IoErrorExit(input_name, EIO);
    case IndexStatus::kReadFailed:
      IoErrorExit(input_name, input.last_error());
  }
  return std::nullopt;
}

}  // namespace wp
