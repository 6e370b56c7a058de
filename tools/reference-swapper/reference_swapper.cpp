#include "tools/reference-swapper/reference_swapper.h"

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "formats/file_header.h"
#include "formats/index_area.h"
#include "runtime/case_map.h"
#include "runtime/console.h"
#include "runtime/file.h"
#include "runtime/file_sets.h"
#include "runtime/file_stream.h"
#include "runtime/replacement_file.h"
#include "runtime/rewrite_guard.h"

namespace wp::veltrak {
namespace {

constexpr std::string_view kUsage[] = {
    "Usage: VELTRAK Infile Outfile [-Option] .. [-Option]",
    "            Infile is WP6 doc file to change.",
    "             Results go to Outfile",
    "            Options -- one or more. Each indicates two types",
    "             of references and tells VELTRAK to change the",
    "             first to the second. E.g., -FE changes all Footnote",
    "             autoreferences to Endnote autoreferences",
    "             Use these letters:",
    "             P - Page         S - Secondary page",
    "             C - Chapter      V - Volume",
    "             E - Endnote      F - Footnote",
    "             G - paraGraph/outline number",
    "             N - caption Number",
    "",
};

constexpr std::string_view kInputProblems = "Insufficient memoryor input file problems";

// One dot each time the filter's window is written out and filled again.
void ShowProgress() {
  std::fputc('.', stdout);
}

// One run, step by step; a step that fails gives the failure that ends the
// run, and the unfinished output goes with the object.
class Swapper {
 public:
  Swapper(std::string input, std::string output, const RefMap& map)
      : input_name_(std::move(input)), output_name_(std::move(output)), map_(map) {}
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;

  Status Run(FileSystem& fs);

 private:
  Status OpenInput(FileSystem& fs);
  Status CreateOutput();
  Status CopyPrefix();
  Status CopyText();
  Status Finish();
  // The line for an input that another program changed while it was read.
  Failure Changed() const {
    return FatalFailure(input_name_ + " changed while it was being read; " + output_name_ +
                        " left as it is");
  }

  // A failed copy or filter of the input's bytes.
  template <typename CopyResult>
  Status Checked(CopyResult result) const {
    if (result == CopyResult::kOk) return {};
    if (result == CopyResult::kReadFailed) return IoFailure(input_name_, in_.last_error());
    if (result == CopyResult::kWriteFailed) return IoFailure(output_name_, out_.last_error());
    // The input ends before its packets or index say.
    return FatalFailure(std::string(kInputProblems));
  }

  std::string input_name_;
  std::string output_name_;
  RefMap map_;
  File input_;
  FileReader in_{input_};
  FileHeader header_;
  std::int64_t input_size_ = 0;
  FileSnapshot snapshot_;
  ReplacementFile output_;
  FileWriter out_{output_.file()};
  std::vector<std::uint8_t> window_ = std::vector<std::uint8_t>(kCodeWindowSize);
};

Status Swapper::Run(FileSystem& fs) {
  if (Status opened = OpenInput(fs); !opened.ok()) return opened;
  using Step = Status (Swapper::*)();
  for (Step step :
       {&Swapper::CreateOutput, &Swapper::CopyPrefix, &Swapper::CopyText, &Swapper::Finish}) {
    if (Status done = (this->*step)(); !done.ok()) {
      // Bytes that contradict the plan may be another program's writing.
      if (!Unchanged(input_name_, input_.fd(), snapshot_)) return Changed();
      return done;
    }
  }
  return {};
}

// The input must be another file than the output, and a 6.0 document
// without a password.
Status Swapper::OpenInput(FileSystem& fs) {
  if (SameFile(fs, input_name_, output_name_)) {
    return FatalFailure("Input and output filenames must be different");
  }
  // Only a regular file is read: a named pipe or a device could keep the
  // run waiting for good.
  if (OpenDocumentForReading(input_name_, input_) != DocumentOpen::kOpened) {
    return FatalFailure("Cannot fine or process " + input_name_);
  }
  // A shared lock: a run that rewrites the file in place waits for this
  // one, and this one for it.
  switch (LockInput(input_name_, input_, /*exclusive=*/false, InputLockTimeout())) {
    case LockOutcome::kLocked:
    case LockOutcome::kNoLocks:
      break;
    case LockOutcome::kBusy:
      return FatalFailure(input_name_ + " is locked by another run; " + output_name_ +
                          " left as it is");
    case LockOutcome::kFailed:
      return FatalFailure("Cannot fine or process " + input_name_);
  }
  if (!TakeSnapshot(input_.fd(), snapshot_)) return IoFailure(input_name_, errno);
  const Result<bool> whole = ReadHeader(input_, input_name_, header_);
  if (!whole.ok()) return whole.failure();
  const bool wp6 =
      *whole && NameVersion(header_).generation == WpGeneration::kWp6 && IsWpDocument(header_);
  if (wp6 && IsPasswordProtected(header_)) ShowPasswordProtected(input_name_);
  if (!wp6 || IsPasswordProtected(header_)) return FatalFailure("Problem with " + input_name_);
  input_size_ = input_.Size();
  if (input_size_ < 0) return IoFailure(input_name_, input_.last_error());
  return {};
}

Status Swapper::CreateOutput() {
  ReplacementOptions options;
  options.follow_link = true;
  options.write_into_special = true;
  if (!output_.Create(output_name_, options)) return FatalFailure("Cannot create output file");
  return {};
}

// The index and the packets: every entry is written in its place with its
// data; only the offsets change, and the header extension is carried byte
// for byte. Type-8 packets go through the filter.
Status Swapper::CopyPrefix() {
  const Result<IndexReadResult> read =
      ReadIndex(in_, input_name_, header_, ExtensionMode::kRead, ReadStyle::kCounted);
  if (!read.ok()) return read.failure();
  if (read->status != IndexStatus::kOk) return FatalFailure(std::string(kInputProblems));
  const PrefixLayout layout =
      PlanCompactPrefix(header_, read->index, {}, ExtensionHandling::kAsRead);
  if (layout.status != CopyStatus::kOk) return FatalFailure(std::string(kInputProblems));
  // Entries that share their bytes would multiply them in the output.
  const std::int64_t length = input_.Size();
  if (length < 0) return IoFailure(input_name_, input_.last_error());
  if (KeptDataSize(read->index, {}) > static_cast<std::uint64_t>(length)) {
    return FatalFailure(std::string(kInputProblems));
  }
  if (!out_.Write(layout.bytes)) return IoFailure(output_name_, out_.last_error());
  for (const WrittenEntry& written : layout.written) {
    if (written.entry.size <= 0) continue;
    const auto size = static_cast<std::uint64_t>(written.entry.size);
    const Status copied =
        written.entry.type == kPacketEmbeddedText
            ? Checked(FilterRange(in_, out_, written.old_offset, size, map_, window_, ShowProgress))
            : Checked(CopyRange(in_, out_, written.old_offset, size, window_));
    if (!copied.ok()) return copied;
  }
  return {};
}

// The document area, through the filter. Positioned even when it is empty,
// so that an input that cannot be positioned (a pipe) is an error, not a
// document without text.
Status Swapper::CopyText() {
  const std::uint64_t text_start = header_.document_area_offset;
  if (!in_.Seek(text_start)) return IoFailure(input_name_, in_.last_error());
  const std::uint64_t text_size =
      static_cast<std::uint64_t>(input_size_) > text_start ? input_size_ - text_start : 0;
  return Checked(FilterRange(in_, out_, text_start, text_size, map_, window_, ShowProgress));
}

// The progress dots are out before the output takes its name.
Status Swapper::Finish() {
  if (Status flushed = FlushStandardOutput(); !flushed.ok()) return flushed;
  if (!Unchanged(input_name_, input_.fd(), snapshot_)) return Changed();
  if (Status placed = output_.Commit(); !placed.ok()) return placed;
  if (!input_.Close()) return IoFailure(input_name_, input_.last_error());
  ShowDone();
  return {};
}

Status Swap(FileSystem& fs, std::string input_name, std::string output_name, const RefMap& map) {
  Swapper swapper(std::move(input_name), std::move(output_name), map);
  return swapper.Run(fs);
}

}  // namespace

std::optional<RefMap> ParseReferenceOptions(std::span<const std::string> options,
                                            std::string& bad_option) {
  RefMap map = IdentityRefMap();
  for (const std::string& option : options) {
    const std::string upper = UpcaseString(option);
    if (!ApplyReferenceOption(upper, map)) {
      bad_option = upper;
      return std::nullopt;
    }
  }
  return map;
}

std::span<const std::string_view> UsageLines() {
  return kUsage;
}

int Run(FileSystem& fs, std::span<const std::string> args) {
  if (args.empty()) UsageExit(kUsage);
  if (args.size() < 3) FatalExit("No option specified or missing filename");
  std::string bad_option;
  const std::optional<RefMap> map = ParseReferenceOptions(args.subspan(2), bad_option);
  if (!map) FatalExit("Command Line Error: " + bad_option);
  Status swapped = Swap(fs, ExpandPath(args[0]), ExpandPath(args[1]), *map);
  if (!swapped.ok()) FatalExit(swapped.failure());
  return 0;
}

}  // namespace wp::veltrak
