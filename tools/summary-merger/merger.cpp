#include "tools/summary-merger/merger.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "formats/file_header.h"
#include "formats/index_area.h"
#include "runtime/console.h"
#include "runtime/file.h"
#include "runtime/file_sets.h"
#include "runtime/file_stream.h"
#include "runtime/replacement_file.h"
#include "runtime/terminal_text.h"
#include "tools/summary-merger/volume_label.h"

namespace wp::garnelot {
namespace {

FileIdentity IdentityOf(const struct stat& st) {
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
  Merger(const Merger&) = delete;
  Merger& operator=(const Merger&) = delete;

  Status OpenOutput();
  Status MergeSpecification(const std::string& spec);
  // Writes out the buffer and puts the new merge file in place.
  Status Finish();
  std::uint64_t count() const { return count_; }
  // Whether some input or folder got a failure line of its own.
  bool any_damaged() const { return any_damaged_; }

 private:
  Status CopyOldFile(const std::string& name);
  bool IsOutput(const struct stat& st) const;
  Status MergeFile(const DirEntry& entry, const std::string& directory);
  Status WriteRecord(File& file, const std::string& full_name, const DirEntry& entry,
                     const FileHeader& header);
  Result<std::optional<LoadedSummary>> LoadSummary(File& file, const std::string& full_name,
                                                   const FileHeader& header, bool& damaged);
  Result<Bytes> ReadTopOfFile(File& file, const std::string& full_name, const FileHeader& header);
  Status WriteOut();

  FileSystem& fs_;
  const Options& options_;
  const WantedFields& wanted_;
  AbstractChoice choice_;
  // The new merge file, under a temporary name until the run has succeeded:
  // whatever stops the run before, the old one stays as it was.
  ReplacementFile output_;
  std::optional<FileIdentity> old_identity_;  // the merge file already there
  std::optional<FileIdentity> new_identity_;  // the one being written
  Bytes buffer_;
  std::string label_;
  std::uint64_t count_ = 0;
  bool any_damaged_ = false;
};

Status Merger::OpenOutput() {
  const std::string& name = options_.output_name;
  const auto existing = fs_.Stat(name);
  const bool update = options_.update_output && existing &&
                      (existing->attributes & (kAttrDirectory | kAttrVolumeLabel)) == 0;
  struct stat old_stat {};
  if (::stat(name.c_str(), &old_stat) == 0 && S_ISREG(old_stat.st_mode)) {
    old_identity_ = IdentityOf(old_stat);
  }
  ReplacementOptions replacement;
  replacement.follow_link = true;
  replacement.write_into_special = !update;
  replacement.keep_owner = true;
  if (update) {
    if (Status copied = CopyOldFile(name); !copied.ok()) return copied;
  } else {
    if (!output_.Create(name, replacement)) return FatalFailure("Unable to create output file");
    buffer_.assign(kNewFileStart.begin(), kNewFileStart.end());
  }
  struct stat st {};
  if (::fstat(output_.file().fd(), &st) != 0) return IoFailure(name, errno);
  new_identity_ = IdentityOf(st);
  return {};
}

// The old merge file's bytes go to the new file first (copied in the
// kernel where it can), the new records after them. A named pipe or device
// named as the file to update holds no merge file and must not hold the run
// either.
Status Merger::CopyOldFile(const std::string& name) {
  File old;
  if (!OpenWithoutWaiting(name, O_RDONLY, old)) return FatalFailure("Unable to create output file");
  struct stat st {};
  if (::fstat(old.fd(), &st) != 0) return IoFailure(name, errno);
  const std::string not_merge_file = "File to update is not secondary merge file";
  if (!S_ISREG(st.st_mode)) return FatalFailure(not_merge_file);
  FileHeader header;
  const Result<bool> whole = ReadHeader(old, name, header);
  if (!whole.ok() || !*whole || !IsWp6Document(header)) return FatalFailure(not_merge_file);
  ReplacementOptions replacement;
  replacement.follow_link = true;
  replacement.keep_owner = true;
  if (!output_.Create(name, replacement)) return FatalFailure("Unable to create output file");
  const std::int64_t length = old.Size();
  if (length < 0) return IoFailure(name, old.last_error());
  const int in = old.fd();
  const int out = output_.file().fd();
  loff_t from = 0;
  bool in_kernel = true;
  while (from < length) {
    if (in_kernel) {
      const ssize_t copied = ::copy_file_range(in, &from, out, nullptr,
                                               static_cast<std::size_t>(length - from), 0);
      if (copied > 0) continue;
      if (copied == 0) return IoFailure(name, EIO);  // the file shrank under us
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
        return IoFailure(name, errno);
      }
      in_kernel = false;
      if (!old.Seek(static_cast<std::uint64_t>(from))) return IoFailure(name, old.last_error());
    }
    Bytes block(static_cast<std::size_t>(std::min<std::int64_t>(length - from, 1 << 16)));
    const std::ptrdiff_t got = old.Read(block);
    if (got < 0) return IoFailure(name, old.last_error());
    if (got == 0) return IoFailure(name, EIO);
    block.resize(static_cast<std::size_t>(got));
    if (!output_.file().Write(block)) return IoFailure(name, output_.file().last_error());
    from += got;
  }
  if (!output_.file().Seek(static_cast<std::uint64_t>(length))) {
    return IoFailure(name, output_.file().last_error());
  }
  return {};
}

bool Merger::IsOutput(const struct stat& st) const {
  const FileIdentity identity = IdentityOf(st);
  return identity == old_identity_ || identity == new_identity_;
}

Status Merger::WriteOut() {
  if (buffer_.empty()) return {};
  if (!output_.file().Write(buffer_)) {
    return IoFailure(options_.output_name, output_.file().last_error());
  }
  buffer_.clear();
  return {};
}

Status Merger::Finish() {
  if (Status written = WriteOut(); !written.ok()) return written;
  return output_.Commit();
}

Status Merger::MergeSpecification(const std::string& spec) {
  const std::string expanded = ExpandPath(spec);
  const PathParts parts = SplitPath(expanded);
  label_ = VolumeLabel(parts.directory);
  const VisitEntry visit = [this](const DirEntry& entry, const std::string& directory) {
    return MergeFile(entry, directory);
  };
  if (options_.tree_walk) {
    const UnenterableFolder unenterable = [this](const std::string& folder) {
      WriteTextLine(stdout, "Cannot enter folder " + folder);
      any_damaged_ = true;
    };
    return WalkTree(fs_, parts.directory, parts.name + parts.extension, 0, visit, unenterable);
  }
  return WalkMatches(fs_, expanded, 0, visit);
}

Status Merger::MergeFile(const DirEntry& entry, const std::string& directory) {
  if (options_.date_limit && entry.packed_time < *options_.date_limit) return {};
  const std::string full_name = directory + entry.name;
  if (full_name == options_.output_name) return {};
  File file;
  if (!OpenForReadingWithRetry(full_name, file)) return {};
  // The output, old or new, is never read as an input, whatever name
  // reaches it.
  struct stat st {};
  if (::fstat(file.fd(), &st) == 0 && IsOutput(st)) return {};
  FileHeader header;
  const Result<bool> whole = ReadHeader(file, full_name, header);
  if (!whole.ok()) return whole.failure();
  if (*whole && IsWp6Document(header)) {
    if (Status written = WriteRecord(file, full_name, entry, header); !written.ok()) {
      return written;
    }
  }
  if (!file.Close()) return IoFailure(full_name, file.last_error());
  return {};
}

Result<std::optional<LoadedSummary>> Merger::LoadSummary(File& file, const std::string& full_name,
                                                         const FileHeader& header, bool& damaged) {
  FileReader reader(file);
  const Result<IndexReadResult> read =
      ReadIndex(reader, full_name, header, ExtensionMode::kSkip, ReadStyle::kCounted);
  if (!read.ok()) return read.failure();
  if (read->status != IndexStatus::kOk) return std::optional<LoadedSummary>();
  const auto number = FindPacket(read->index, kPacketSummary);
  if (!number) return std::optional<LoadedSummary>();
  const IndexEntry* entry = PacketEntry(read->index, *number);
  const std::int64_t file_size = file.Size();
  if (file_size < 0) return IoFailure(full_name, file.last_error());
  // The size is taken as stored, unsigned: a packet that ends beyond the end
  // of the file is damage in that file, not a failing disk.
  const std::uint64_t size = static_cast<std::uint32_t>(entry->size);
  if (entry->offset + size > static_cast<std::uint64_t>(file_size)) {
    damaged = true;
    return std::optional<LoadedSummary>();
  }
  if (size > kSummaryMemoryBudget) return FatalFailure("Insufficient memory");
  // Checked against the file's length above: the packet is read in one piece.
  Bytes packet(static_cast<std::size_t>(size));
  if (!file.Seek(entry->offset)) return IoFailure(full_name, file.last_error());
  const std::ptrdiff_t got = file.Read(packet);
  if (got < 0) return IoFailure(full_name, file.last_error());
  if (static_cast<std::size_t>(got) < packet.size()) {
    damaged = true;  // the file was cut short meanwhile
    return std::optional<LoadedSummary>();
  }
  return std::optional<LoadedSummary>(MakeLoadedSummary(std::move(packet)));
}

// The first block of the document area, for the top-of-file text.
Result<Bytes> Merger::ReadTopOfFile(File& file, const std::string& full_name,
                                    const FileHeader& header) {
  Bytes block(kTopOfFileBlock);
  if (!file.Seek(header.document_area_offset)) return IoFailure(full_name, file.last_error());
  const std::ptrdiff_t got = file.Read(block);
  if (got < 0) return IoFailure(full_name, file.last_error());
  block.resize(static_cast<std::size_t>(got));
  return block;
}

Status Merger::WriteRecord(File& file, const std::string& full_name, const DirEntry& entry,
                           const FileHeader& header) {
  const bool password = IsPasswordProtected(header);
  std::optional<LoadedSummary> summary;
  if (!password) {
    bool damaged = false;
    Result<std::optional<LoadedSummary>> loaded = LoadSummary(file, full_name, header, damaged);
    if (!loaded.ok()) return loaded.failure();
    if (damaged) {
      // A failure line of its own; the run goes on with the next file.
      WriteTextLine(stdout, full_name + ": damaged file, its summary runs past its end");
      any_damaged_ = true;
      return {};
    }
    summary = std::move(*loaded);
  }
  const bool written = summary || password || options_.include_all;
  if (!summary && options_.stdout_info) {
    WriteTextLine(stdout, NoSummaryLine(full_name, entry.size, entry.packed_time));
  }
  if (!written) return {};
  ++count_;
  RecordFacts facts;
  facts.volume_label = label_;
  facts.directory = SplitPath(full_name).directory;
  facts.entry_name = entry.name;
  facts.size = entry.size;
  facts.packed_time = entry.packed_time;
  facts.password_protected = password;
  const LoadedSummary* loaded = summary ? &*summary : nullptr;
  Bytes top_of_file;
  if (NeedsTopOfFile(facts, loaded, wanted_, choice_)) {
    Result<Bytes> block = ReadTopOfFile(file, full_name, header);
    if (!block.ok()) return block.failure();
    top_of_file = std::move(*block);
  }
  AppendRecord(facts, loaded, wanted_, choice_, top_of_file, buffer_);
  if (buffer_.size() > kFlushThreshold) return WriteOut();
  return {};
}

}  // namespace

std::string NoSummaryLine(const std::string& full_name, std::uint64_t size,
                          std::uint32_t packed_time) {
  return full_name + " " + std::to_string(size) + " " + PackedDateText(packed_time);
}

Result<MergeOutcome> MergeInputs(FileSystem& fs, const Options& options,
                                 const WantedFields& wanted) {
  Merger merger(fs, options, wanted);
  if (Status opened = merger.OpenOutput(); !opened.ok()) return opened.failure();
  for (const std::string& input : options.inputs) {
    if (input.empty() || input[0] != '@') {
      if (Status merged = merger.MergeSpecification(input); !merged.ok()) return merged.failure();
      continue;
    }
    const std::string list_name = input.substr(1);
    const Result<std::optional<std::vector<std::string>>> lines = ReadListFile(list_name);
    if (!lines.ok()) return lines.failure();
    if (!lines->has_value()) {
      std::printf(" Unable to find or open %s\n", list_name.c_str());
      continue;
    }
    for (const std::string& line : **lines) {
      if (Status merged = merger.MergeSpecification(line); !merged.ok()) return merged.failure();
    }
  }
  if (Status flushed = FlushStandardOutput(); !flushed.ok()) return flushed.failure();
  // The output is complete before its count is reported.
  if (Status finished = merger.Finish(); !finished.ok()) return finished.failure();
  return MergeOutcome{merger.count(), merger.any_damaged()};
}

}  // namespace wp::garnelot
