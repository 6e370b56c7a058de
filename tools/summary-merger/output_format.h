// garnelot's output formats, one line each in one table: what a format is
// called on the command line, what it takes, and the writer that knows its
// bytes (what starts a new output, one record, whether a file to update is
// of its kind). Each writer lives in a file of its own; the merge run asks
// the table and never asks which format it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytes.h"
#include "formats/file_header.h"
#include "formats/summary.h"
#include "runtime/failure.h"
#include "runtime/file.h"
#include "tools/summary-merger/merge_format.h"

namespace wp::garnelot {

// Every format has its line in the table (output_format.cpp); a value
// added here (before kCount, which only counts them) without one does not
// compile.
enum class OutputFormat : std::uint8_t { kMerge, kCsv, kJsonLines, kCount };
inline constexpr std::size_t kOutputFormatCount = static_cast<std::size_t>(OutputFormat::kCount);

// The choices of the run that shape every record.
struct RecordChoice {
  WantedFields wanted{};
  std::vector<int> ids;  // the wanted fields in record order (ExportFieldIds)
  AbstractChoice abstract;
  // A format with a header row (CSV) starts a new output with it; off with
  // --no-header, for outputs of parallel runs that are joined later.
  bool header_row = true;
};

// One document as a writer takes it.
struct DocumentRecord {
  RecordFacts facts;
  std::int64_t mtime = 0;  // last change, seconds since the epoch
  WpVersion version;       // named from the header
  // The summary read, at most one of them; none when the document has none.
  const LoadedSummary* wp6 = nullptr;
  const Wp5Summary* wp5 = nullptr;
  // The first block of the document area when the record takes its
  // top-of-file text (NeedsTopOfFile, NeedsWp5TopOfFile); empty otherwise.
  ByteSpan top_of_file;
  // What was found damaged while reading the summary.
  std::vector<std::string> warnings;
};

class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  // The bytes that open an output that holds nothing yet.
  virtual void StartOutput(Bytes& out) = 0;
  // Whether the file to update (`length` bytes; -1 for what is not an
  // ordinary file) is an output of this format whose last record is whole,
  // so that new records can follow it; the run's fatal line when it is not.
  virtual Status CheckExisting(File& old, const std::string& name, std::int64_t length) = 0;
  // One record, at the end of `out`.
  virtual void AppendRecord(DocumentRecord&& document, Bytes& out) = 0;
};

struct OutputFormatEntry {
  OutputFormat format;
  std::string_view name;  // --format=<name>
  // -o- puts the records on standard output; otherwise "-" names a file.
  bool to_standard_output;
  // 5.x documents get records as well as 6.0 ones.
  bool takes_wp5;
  // A damaged summary still gives a record, with what could be read and
  // its warnings; without, the document is left out with a line of its own.
  bool carries_warnings;
  std::unique_ptr<RecordWriter> (*make_writer)(const RecordChoice& choice);
};

// The line of `format`.
const OutputFormatEntry& FormatEntry(OutputFormat format);
// The format called `name` on the command line.
std::optional<OutputFormat> FormatNamed(std::string_view name);
// Every line, in the order of the enumeration.
std::span<const OutputFormatEntry> OutputFormats();

// The writers, each in its own file.
std::unique_ptr<RecordWriter> MakeMergeWriter(const RecordChoice& choice);
std::unique_ptr<RecordWriter> MakeCsvWriter(const RecordChoice& choice);
std::unique_ptr<RecordWriter> MakeJsonLinesWriter(const RecordChoice& choice);

// Up to `count` bytes of `file` from `offset`; fewer only when the file
// ends first.
Result<Bytes> ReadBytesAt(File& file, const std::string& name, std::uint64_t offset,
                          std::size_t count);

}  // namespace wp::garnelot
