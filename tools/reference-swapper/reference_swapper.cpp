#include "tools/reference-swapper/reference_swapper.h"

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "formats/file_header.h"
#include "formats/index_area.h"
#include "runtime/console.h"
#include "runtime/file.h"
#include "runtime/file_sets.h"
#include "runtime/file_stream.h"
#include "tools/reference-swapper/output_file.h"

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

// Everything a run holds; the exits remove the unfinished output first.
class Swapper {
 public:
  Swapper(std::string input, std::string output, const RefMap& map)
      : input_name_(std::move(input)), output_name_(std::move(output)), map_(map) {}

  int Run(FileSystem& fs);

 private:
  [[noreturn]] void Fatal(std::string_view message) {
    output_.Discard();
    FatalExit(message);
  }
  [[noreturn]] void InputError(int error) {
    output_.Discard();
    IoErrorExit(input_name_, error);
  }
  [[noreturn]] void OutputError(int error) {
    output_.Discard();
    IoErrorExit(output_name_, error);
  }
  // Ends the run for a failed copy or filter of the input's bytes.
  template <typename Status>
  void Check(Status status, ByteReader& in, ByteWriter& out) {
    if (status == Status::kOk) return;
    if (status == Status::kReadFailed) InputError(in.last_error());
    if (status == Status::kWriteFailed) OutputError(out.last_error());
    Fatal(kInputProblems);  // the input ends before its packets or index say
  }
  void Progress() { std::fputc('.', stdout); }

  std::string input_name_;
  std::string output_name_;
  RefMap map_;
  OutputFile output_;
};

int Swapper::Run(FileSystem& fs) {
  if (SameFile(fs, input_name_, output_name_)) {
    Fatal("Input and output filenames must be different");
  }
  File input;
  if (!OpenForReading(input_name_, input)) Fatal("Cannot fine or process " + input_name_);
  std::uint8_t raw[kFileHeaderSize];
  FileReader in(input);
  const std::ptrdiff_t got = in.Read(raw);
  if (got < 0) InputError(in.last_error());
  FileHeader header;
  const bool whole =
      ReadFileHeader(ByteSpan(raw, static_cast<std::size_t>(got)), header) == kFileHeaderSize;
  const bool wp6 = whole && header.major_version == kMajorVersionWp6 && IsWpDocument(header);
  if (wp6 && IsPasswordProtected(header)) {
    std::printf("%s is password protected -- no processing\n", input_name_.c_str());
  }
  if (!wp6 || IsPasswordProtected(header)) {
    input.Close();
    Fatal("Problem with " + input_name_);
  }
  const std::int64_t input_size = input.Size();
  if (input_size < 0) InputError(input.last_error());

  if (!output_.Create(output_name_)) {
    input.Close();
    Fatal("Cannot create output file");
  }
  FileWriter out(output_.file());

  IndexReadResult read = ReadPacketIndex(in, header, ExtensionMode::kRead, ReadStyle::kCounted);
  switch (read.status) {
    case IndexStatus::kOk:
      break;
    case IndexStatus::kInsufficientMemory:
      Fatal("Insufficient memory");
    case IndexStatus::kReadFailed:
      InputError(in.last_error());
    case IndexStatus::kNoIndex:
    case IndexStatus::kTruncated:
      Fatal(kInputProblems);
  }

  // Every entry is written in its place with its data; only the offsets
  // change, and the header extension is carried byte for byte.
  const PrefixLayout layout = PlanCompactPrefix(header, read.index, {}, ExtensionHandling::kAsRead);
  if (layout.status != CopyStatus::kOk) Fatal(kInputProblems);
  if (!out.Write(layout.bytes)) OutputError(out.last_error());

  std::vector<std::uint8_t> window(kCodeWindowSize);
  const auto progress = [this] { Progress(); };
  for (const WrittenEntry& written : layout.written) {
    if (written.entry.size <= 0) continue;
    const auto size = static_cast<std::uint64_t>(written.entry.size);
    if (written.entry.type == kPacketEmbeddedText) {
      Check(FilterRange(in, out, written.old_offset, size, map_, window, progress), in, out);
    } else {
      Check(CopyRange(in, out, written.old_offset, size, window), in, out);
    }
  }

  // Positioned even when the document area is empty, so that an input that
  // cannot be positioned (a pipe) is an error, not a document without text.
  const std::uint64_t text_start = header.document_area_offset;
  if (!in.Seek(text_start)) InputError(in.last_error());
  const std::uint64_t text_size =
      static_cast<std::uint64_t>(input_size) > text_start ? input_size - text_start : 0;
  Check(FilterRange(in, out, text_start, text_size, map_, window, progress), in, out);

  if (std::fflush(stdout) != 0) {
    output_.Discard();
    IoErrorExit("standard output", errno);
  }
  if (!output_.Commit()) IoErrorExit(output_name_, output_.error());
  if (!input.Close()) IoErrorExit(input_name_, input.last_error());
  std::FILE* console = ConsoleDevice();
  std::fputs("DONE\n", console);
  std::fflush(console);
  return 0;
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

int Run(FileSystem& fs, std::span<const std::string> args) {
  if (args.empty()) UsageExit(kUsage);
  if (args.size() < 3) FatalExit("No option specified or missing filename");
  std::string bad_option;
  const std::optional<RefMap> map = ParseReferenceOptions(args.subspan(2), bad_option);
  if (!map) FatalExit("Command Line Error: " + bad_option);
  Swapper swapper(ExpandPath(args[0]), ExpandPath(args[1]), *map);
  return swapper.Run(fs);
}

}  // namespace wp::veltrak
