#include "tools/summary-merger/merger.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "formats/file_header.h"
#include "formats/index_area.h"
#include "formats/wp5_prefix.h"
#include "runtime/console.h"
#include "runtime/file.h"
#include "runtime/file_sets.h"
#include "runtime/file_stream.h"
#include "runtime/name_list.h"
#include "runtime/replacement_file.h"
#include "runtime/terminal_text.h"
#include "tools/summary-merger/export_format.h"
#include "tools/summary-merger/output_format.h"
#include "tools/summary-merger/volume_label.h"

namespace wp::garnelot {
namespace {

FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool IsWp5Document(const FileHeader& header) {
  return HasWpSignature(header) && IsWpDocument(header) &&
         NameVersion(header).generation == WpGeneration::kWp5;
}

// What was wrong with a summary that was read as far as it goes.
struct SummaryDamage {
  bool past_end = false;  // the packet runs past the end of the file
  std::vector<std::string> warnings;
};

// How long a run waits for another one writing its output: a minute, or
// the whole seconds of GARNELOT_LOCK_TIMEOUT.
long LockWaitSeconds() {
  constexpr long kDefault = 60;
  const char* text = std::getenv("GARNELOT_LOCK_TIMEOUT");
  if (text == nullptr || *text == '\0') return kDefault;
  char* end = nullptr;
  errno = 0;
  const long seconds = std::strtol(text, &end, 10);
  if (*end != '\0' || errno != 0 || seconds < 0 || seconds > 86400) return kDefault;
  return seconds;
}

constexpr std::string_view kPastEndWarning = "summary runs past the end of the file";

class Merger {
 public:
  Merger(FileSystem& fs, const Options& options, const WantedFields& wanted)
      : fs_(fs), options_(options), format_(FormatEntry(options.format)) {
    choice_.wanted = wanted;
    choice_.ids = ExportFieldIds(wanted);
    choice_.abstract.top_if_blank = options.top_if_blank;
    choice_.abstract.top_for_missing = options.top_for_missing;
    choice_.abstract.replace_abstract = options.replace_abstract;
    choice_.header_row = options.csv_header;
    writer_ = format_.make_writer(choice_);
    to_terminal_ = options.to_stdout && IsTerminalStream(stdout);
  }
  Merger(const Merger&) = delete;
  Merger& operator=(const Merger&) = delete;

  // Ends the run when a specification without wildcards names the output
  // (or what a link of it leads to): that document would be replaced by
  // the records of the others.
  // A name given `literal` (from --files0-from) names the file it spells,
  // wildcard characters and all.
  Status RefuseOutputAsInput(const std::string& spec, bool literal = false);
  Status LockOutput();
  Status OpenOutput();
  Status MergeSpecification(const std::string& spec);
  Status MergeListed(const std::string& name);
  // A line of its own for the user: on standard output, or on the console
  // when standard output carries the records.
  void Say(const std::string& line);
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
                     const FileHeader& header, std::int64_t mtime);
  Status WriteWp5Record(File& file, const std::string& full_name, const DirEntry& entry,
                        const FileHeader& header, std::int64_t mtime);
  Result<std::optional<LoadedSummary>> LoadSummary(File& file, const std::string& full_name,
                                                   const FileHeader& header, SummaryDamage& damage);
  Result<std::optional<Wp5Summary>> LoadWp5Summary(File& file, const std::string& full_name,
                                                   const FileHeader& header, SummaryDamage& damage);
  Result<std::optional<Bytes>> ReadSummaryPacket(File& file, const std::string& full_name,
                                                 std::uint64_t offset, std::uint64_t size,
                                                 std::uint64_t length, SummaryDamage& damage);
  Result<Bytes> ReadTopOfFile(File& file, const std::string& full_name, const FileHeader& header,
                              bool needed);
  RecordFacts FactsOf(const std::string& full_name, const DirEntry& entry, bool password) const;
  // Whether a document gets a record (counted then); with -S a document
  // without a summary gets its line.
  bool TakesRecord(bool has_summary, bool password, bool damaged, const std::string& full_name,
                   const DirEntry& entry);
  // The record of `document` into the buffer.
  Status AppendDocument(DocumentRecord&& document);
  Status WriteOut();

  FileSystem& fs_;
  const Options& options_;
  const OutputFormatEntry& format_;
  RecordChoice choice_;
  std::unique_ptr<RecordWriter> writer_;
  bool to_terminal_ = false;  // the records go to standard output, a terminal
  // Held until the new output is in place (and so given back after it).
  UpdateLock lock_;
  // The new merge file, under a temporary name until the run has succeeded:
  // whatever stops the run before, the old one stays as it was.
  ReplacementFile output_;
  std::optional<FileIdentity> old_identity_;  // the merge file already there
  std::optional<FileIdentity> new_identity_;  // the one being written
  Bytes buffer_;
  std::string label_;
  std::string label_directory_;  // the folder whose volume `label_` names
  std::uint64_t count_ = 0;
  bool any_damaged_ = false;
};

// Another run writing the same output (an update above all) would start
// from the same old file, and the later of the two renames would drop the
// records of the other: the lock is held from before the old file is read
// until the new one is in place. A device or a named pipe is written
// directly and takes no lock.
Status Merger::LockOutput() {
  const std::string& name = options_.output_name;
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return {};
  const long seconds = LockWaitSeconds();
  if (lock_.Acquire(name, std::chrono::seconds(seconds))) return {};
  if (errno != EWOULDBLOCK) {
    const int error = errno;
    // Where no lock file can be made, the output cannot be made either.
    struct stat lock_stat {};
    if (::lstat(lock_.lock_name().c_str(), &lock_stat) != 0) {
      return FatalFailure("Unable to create output file");
    }
    return FatalFailure("Cannot lock " + name + ": " + std::strerror(error));
  }
  return FatalFailure("Gave up after " + std::to_string(seconds) +
                      " seconds waiting for another run writing " + name);
}

Status Merger::OpenOutput() {
  if (options_.to_stdout) {
    // A file behind standard output is never read as an input either.
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) new_identity_ = IdentityOf(st);
    // With -U the records join what is already there: no second start.
    if (!options_.update_output) writer_->StartOutput(buffer_);
    return {};
  }
  const std::string& name = options_.output_name;
  if (Status locked = LockOutput(); !locked.ok()) return locked;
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
    writer_->StartOutput(buffer_);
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
  if (!S_ISREG(st.st_mode)) return writer_->CheckExisting(old, name, -1);
  const std::int64_t old_length = old.Size();
  if (old_length < 0) return IoFailure(name, old.last_error());
  if (Status checked = writer_->CheckExisting(old, name, old_length); !checked.ok()) {
    return checked;
  }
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
      const ssize_t copied =
          ::copy_file_range(in, &from, out, nullptr, static_cast<std::size_t>(length - from), 0);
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
  // An empty file to update (which only a format that takes one accepts)
  // starts as a new output.
  if (length == 0) writer_->StartOutput(buffer_);
  return {};
}

bool Merger::IsOutput(const struct stat& st) const {
  const FileIdentity identity = IdentityOf(st);
  return identity == old_identity_ || identity == new_identity_;
}

void Merger::Say(const std::string& line) {
  if (options_.to_stdout) {
    ShowConsoleLine(line);
  } else {
    WriteTextLine(stdout, line);
  }
}

Status Merger::WriteOut() {
  if (buffer_.empty()) return {};
  if (options_.to_stdout) {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
      return IoFailure("standard output", errno);
    }
    buffer_.clear();
    return {};
  }
  if (!output_.file().Write(buffer_)) {
    return IoFailure(options_.output_name, output_.file().last_error());
  }
  buffer_.clear();
  return {};
}

Status Merger::Finish() {
  if (Status written = WriteOut(); !written.ok()) return written;
  if (options_.to_stdout) return FlushStandardOutput();
  return output_.Commit();
}

Status Merger::RefuseOutputAsInput(const std::string& spec, bool literal) {
  const std::string expanded = ExpandPath(spec);
  if (!literal && HasWildcard(expanded)) return {};
  std::optional<FileIdentity> output;
  if (options_.to_stdout) {
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) output = IdentityOf(st);
  } else {
    output = fs_.Identify(options_.output_name);
  }
  if (output && fs_.Identify(expanded) == output) {
    return FatalFailure("Input and output filenames must be different");
  }
  return {};
}

Status Merger::MergeSpecification(const std::string& spec) {
  const std::string expanded = ExpandPath(spec);
  const PathParts parts = SplitPath(expanded);
  label_ = VolumeLabel(parts.directory);
  label_directory_ = parts.directory;
  const VisitEntry visit = [this](const DirEntry& entry, const std::string& directory) {
    return MergeFile(entry, directory);
  };
  if (options_.tree_walk) {
    const UnenterableFolder unenterable = [this](const std::string& folder) {
      Say("Cannot enter folder " + folder);
      any_damaged_ = true;
    };
    return WalkTree(fs_, parts.directory, parts.name + parts.extension, 0, visit, unenterable);
  }
  return WalkMatches(fs_, expanded, 0, visit);
}

// A name of a list, taken literally. One that names no file gets its line
// and makes the run end with status 1.
Status Merger::MergeListed(const std::string& name) {
  if (Status refused = RefuseOutputAsInput(name, true); !refused.ok()) return refused;
  const std::string expanded = ExpandPath(name);
  const std::optional<DirEntry> entry = fs_.Stat(expanded);
  if (!entry || (entry->attributes & kAttrDirectory) != 0) {
    Say(" Unable to find or open " + name);
    any_damaged_ = true;
    return {};
  }
  const std::string directory = SplitPath(expanded).directory;
  if (directory != label_directory_) {
    label_ = VolumeLabel(directory);
    label_directory_ = directory;
  }
  return MergeFile(*entry, directory);
}

Status Merger::MergeFile(const DirEntry& entry, const std::string& directory) {
  if (options_.date_limit && entry.packed_time < *options_.date_limit) return {};
  const std::string full_name = directory + entry.name;
  if (full_name == options_.output_name) return {};
  File file;
  struct stat st {};
  switch (OpenDocumentForReading(full_name, file, &st)) {
    case DocumentOpen::kOpened:
      break;
    case DocumentOpen::kFailed:
      return {};
    case DocumentOpen::kNotRegular:
      // A named pipe or a device is never read: a writer holding it open
      // would keep the run waiting for good.
      Say(full_name + " is " + std::string(kNotRegularReason));
      any_damaged_ = true;
      return {};
  }
  // The output, old or new, is never read as an input, whatever name
  // reaches it.
  if (IsOutput(st)) return {};
  FileHeader header;
  const Result<bool> whole = ReadHeader(file, full_name, header);
  if (!whole.ok()) return whole.failure();
  if (*whole && IsWp6Document(header)) {
    if (Status written = WriteRecord(file, full_name, entry, header, st.st_mtime); !written.ok()) {
      return written;
    }
  } else if (*whole && format_.takes_wp5 && IsWp5Document(header)) {
    if (Status written = WriteWp5Record(file, full_name, entry, header, st.st_mtime);
        !written.ok()) {
      return written;
    }
  }
  if (!file.Close()) return IoFailure(full_name, file.last_error());
  return {};
}

// The 6.0 summary packet. One that runs past the end of the file is damage
// in that file: the merge file leaves the document out, the other formats
// take the bytes that are there.
Result<std::optional<LoadedSummary>> Merger::LoadSummary(File& file, const std::string& full_name,
                                                         const FileHeader& header,
                                                         SummaryDamage& damage) {
  FileReader reader(file);
  const Result<IndexReadResult> read =
      ReadIndex(reader, full_name, header, ExtensionMode::kSkip, ReadStyle::kCounted);
  if (!read.ok()) return read.failure();
  if (read->status == IndexStatus::kNoIndex || read->status == IndexStatus::kTruncated) {
    // The merge file takes such a document as one without a summary.
    damage.warnings.emplace_back("the packet index cannot be read");
  }
  if (read->status != IndexStatus::kOk) return std::optional<LoadedSummary>();
  const auto number = FindPacket(read->index, kPacketSummary);
  if (!number) return std::optional<LoadedSummary>();
  const IndexEntry* entry = PacketEntry(read->index, *number);
  const std::int64_t file_size = file.Size();
  if (file_size < 0) return IoFailure(full_name, file.last_error());
  // The size is taken as stored, unsigned.
  Result<std::optional<Bytes>> packet =
      ReadSummaryPacket(file, full_name, entry->offset, static_cast<std::uint32_t>(entry->size),
                        static_cast<std::uint64_t>(file_size), damage);
  if (!packet.ok()) return packet.failure();
  if (!*packet) return std::optional<LoadedSummary>();
  return std::optional<LoadedSummary>(MakeLoadedSummary(std::move(**packet)));
}

// The 5.x summary packet, as far as the file holds it; warnings for a
// damaged packet index.
Result<std::optional<Wp5Summary>> Merger::LoadWp5Summary(File& file, const std::string& full_name,
                                                         const FileHeader& header,
                                                         SummaryDamage& damage) {
  const std::int64_t file_size = file.Size();
  if (file_size < 0) return IoFailure(full_name, file.last_error());
  const auto length = static_cast<std::uint64_t>(file_size);
  FileReader reader(file);
  const Wp5SummaryLookup lookup = FindWp5Summary(reader, header, length);
  switch (lookup.status) {
    case Wp5SummaryStatus::kFound:
      break;
    case Wp5SummaryStatus::kPacketPastEnd:
      damage.past_end = true;
      break;
    case Wp5SummaryStatus::kNone:
      return std::optional<Wp5Summary>();
    case Wp5SummaryStatus::kChainLoops:
      damage.warnings.emplace_back("the packet index loops back on itself");
      return std::optional<Wp5Summary>();
    case Wp5SummaryStatus::kBlockCutShort:
      damage.warnings.emplace_back("the packet index is cut short by the end of the file");
      return std::optional<Wp5Summary>();
    case Wp5SummaryStatus::kReadError:
      return IoFailure(full_name, lookup.error);
  }
  Result<std::optional<Bytes>> packet =
      ReadSummaryPacket(file, full_name, lookup.offset, lookup.length, length, damage);
  if (!packet.ok()) return packet.failure();
  if (!*packet) return std::optional<Wp5Summary>();
  return std::optional<Wp5Summary>(ReadWp5Summary(**packet, SIZE_MAX));
}

// The `size` bytes of a summary packet at `offset` of a file of `length`
// bytes. Checked against that length first, the packet is read in one
// piece; one that runs past the end (or a file cut short meanwhile) is
// damage: the exports take the bytes that are there, the merge file none.
Result<std::optional<Bytes>> Merger::ReadSummaryPacket(File& file, const std::string& full_name,
                                                       std::uint64_t offset, std::uint64_t size,
                                                       std::uint64_t length,
                                                       SummaryDamage& damage) {
  if (offset + size > length) {
    damage.past_end = true;
    if (!format_.carries_warnings) return std::optional<Bytes>();
    size = offset < length ? length - offset : 0;
  }
  if (size > kSummaryMemoryBudget) return FatalFailure("Insufficient memory");
  Result<Bytes> packet = ReadBytesAt(file, full_name, offset, static_cast<std::size_t>(size));
  if (!packet.ok()) return packet.failure();
  if (packet->size() < size) {
    damage.past_end = true;
    if (!format_.carries_warnings) return std::optional<Bytes>();
  }
  return std::optional<Bytes>(std::move(*packet));
}

// The first block of the document area, for the top-of-file text; nothing
// read when it is not `needed`.
Result<Bytes> Merger::ReadTopOfFile(File& file, const std::string& full_name,
                                    const FileHeader& header, bool needed) {
  if (!needed) return Bytes();
  return ReadBytesAt(file, full_name, header.document_area_offset, kTopOfFileBlock);
}

RecordFacts Merger::FactsOf(const std::string& full_name, const DirEntry& entry,
                            bool password) const {
  RecordFacts facts;
  facts.volume_label = label_;
  facts.directory = SplitPath(full_name).directory;
  facts.entry_name = entry.name;
  facts.size = entry.size;
  facts.packed_time = entry.packed_time;
  facts.password_protected = password;
  return facts;
}

bool Merger::TakesRecord(bool has_summary, bool password, bool damaged,
                         const std::string& full_name, const DirEntry& entry) {
  if (!has_summary && options_.stdout_info) {
    Say(NoSummaryLine(full_name, entry.size, entry.packed_time));
  }
  if (!has_summary && !password && !damaged && !options_.include_all) return false;
  ++count_;
  return true;
}

Status Merger::AppendDocument(DocumentRecord&& document) {
  if (to_terminal_) {
    Bytes record;
    writer_->AppendRecord(std::move(document), record);
    // Every byte that could steer the terminal is shown escaped, as names
    // are everywhere else.
    const std::string shown = EscapeRecordForTerminal(
        std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
    buffer_.insert(buffer_.end(), shown.begin(), shown.end());
  } else {
    writer_->AppendRecord(std::move(document), buffer_);
  }
  if (buffer_.size() > kFlushThreshold) return WriteOut();
  return {};
}

// What reading a summary found damaged, as the record's warnings.
std::vector<std::string> DamageWarnings(SummaryDamage&& damage) {
  std::vector<std::string> warnings;
  if (damage.past_end) warnings.emplace_back(kPastEndWarning);
  for (std::string& warning : damage.warnings) warnings.push_back(std::move(warning));
  return warnings;
}

Status Merger::WriteRecord(File& file, const std::string& full_name, const DirEntry& entry,
                           const FileHeader& header, std::int64_t mtime) {
  const bool password = IsPasswordProtected(header);
  std::optional<LoadedSummary> summary;
  SummaryDamage damage;
  if (!password) {
    Result<std::optional<LoadedSummary>> loaded = LoadSummary(file, full_name, header, damage);
    if (!loaded.ok()) return loaded.failure();
    if (damage.past_end && !format_.carries_warnings) {
      // A failure line of its own; the run goes on with the next file.
      Say(full_name + ": damaged file, its summary runs past its end");
      any_damaged_ = true;
      return {};
    }
    summary = std::move(*loaded);
  }
  const bool damaged = format_.carries_warnings && !damage.warnings.empty();
  if (!TakesRecord(summary.has_value(), password, damaged, full_name, entry)) return {};
  DocumentRecord document;
  document.facts = FactsOf(full_name, entry, password);
  document.mtime = mtime;
  document.version = NameVersion(header);
  document.wp6 = summary ? &*summary : nullptr;
  const Result<Bytes> top_of_file =
      ReadTopOfFile(file, full_name, header,
                    NeedsTopOfFile(document.facts, document.wp6, choice_.wanted, choice_.abstract));
  if (!top_of_file.ok()) return top_of_file.failure();
  document.top_of_file = *top_of_file;
  document.warnings = DamageWarnings(std::move(damage));
  return AppendDocument(std::move(document));
}

// A 5.x document, for the formats that take them (the merge file is for
// 6.0 documents alone). A damaged packet index gives a record with its
// warning even without -A.
Status Merger::WriteWp5Record(File& file, const std::string& full_name, const DirEntry& entry,
                              const FileHeader& header, std::int64_t mtime) {
  const bool password = IsPasswordProtected(header);
  std::optional<Wp5Summary> summary;
  SummaryDamage damage;
  if (!password) {
    Result<std::optional<Wp5Summary>> loaded = LoadWp5Summary(file, full_name, header, damage);
    if (!loaded.ok()) return loaded.failure();
    summary = std::move(*loaded);
  }
  if (!TakesRecord(summary.has_value(), password, !damage.warnings.empty(), full_name, entry)) {
    return {};
  }
  DocumentRecord document;
  document.facts = FactsOf(full_name, entry, password);
  document.mtime = mtime;
  document.version = NameVersion(header);
  document.wp5 = summary ? &*summary : nullptr;
  const Result<Bytes> top_of_file = ReadTopOfFile(
      file, full_name, header,
      NeedsWp5TopOfFile(document.facts, document.wp5, choice_.wanted, choice_.abstract));
  if (!top_of_file.ok()) return top_of_file.failure();
  document.top_of_file = *top_of_file;
  document.warnings = DamageWarnings(std::move(damage));
  return AppendDocument(std::move(document));
}

}  // namespace

std::string NoSummaryLine(const std::string& full_name, std::uint64_t size,
                          std::uint32_t packed_time) {
  return full_name + " " + std::to_string(size) + " " + PackedDateText(packed_time);
}

Result<MergeOutcome> MergeInputs(FileSystem& fs, const Options& options,
                                 const WantedFields& wanted) {
  Merger merger(fs, options, wanted);
  // Every input named on the command line is looked at before the output
  // is touched; the lines of a list file as they are read (a list file may
  // be a pipe that is written while the run goes on).
  for (const std::string& input : options.inputs) {
    if (input.empty() || input[0] == '@') continue;
    if (Status refused = merger.RefuseOutputAsInput(input); !refused.ok()) {
      return refused.failure();
    }
  }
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
      merger.Say(" Unable to find or open " + list_name);
      continue;
    }
    for (const std::string& line : **lines) {
      if (Status refused = merger.RefuseOutputAsInput(line); !refused.ok()) {
        return refused.failure();
      }
      if (Status merged = merger.MergeSpecification(line); !merged.ok()) return merged.failure();
    }
  }
  if (options.files_from) {
    Result<NameList> list = NameList::Open(*options.files_from);
    if (!list.ok()) return list.failure();
    while (true) {
      Result<std::optional<std::string>> name = list->Next();
      if (!name.ok()) return name.failure();
      if (!name->has_value()) break;
      if (Status merged = merger.MergeListed(**name); !merged.ok()) return merged.failure();
    }
  }
  if (Status flushed = FlushStandardOutput(); !flushed.ok()) return flushed.failure();
  // The output is complete before its count is reported.
  if (Status finished = merger.Finish(); !finished.ok()) return finished.failure();
  return MergeOutcome{merger.count(), merger.any_damaged()};
}

}  // namespace wp::garnelot
