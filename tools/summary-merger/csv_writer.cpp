// CSV (RFC 4180): a header row naming the columns, then one row per
// document, every field quoted, CRLF after every row.
#include <algorithm>

#include "tools/summary-merger/export_format.h"
#include "tools/summary-merger/output_format.h"

namespace wp::garnelot {
namespace {

constexpr std::size_t kScanBlock = 1 << 16;

class CsvWriter final : public RecordWriter {
 public:
  explicit CsvWriter(const RecordChoice& choice) : choice_(choice) {}

  void StartOutput(Bytes& out) override {
    if (!choice_.header_row) return;
    const std::string header = CsvHeader(choice_.ids);
    out.insert(out.end(), header.begin(), header.end());
  }

  // The very header row of this run, CRLF at the end, and that CRLF outside
  // quotes: every field is quoted and a quote inside one doubled, so an even
  // number of quotes in the whole file means that its last row is whole. A
  // file cut inside a field would take the next row into that field. An
  // empty file takes the header row first.
  Status CheckExisting(File& old, const std::string& name, std::int64_t length) override {
    const Status not_csv = FatalFailure("File to update is not a CSV file with these columns");
    if (length < 0) return not_csv;
    if (length == 0) return {};
    const std::string header = CsvHeader(choice_.ids);
    const Result<Bytes> start = ReadBytesAt(old, name, 0, header.size());
    if (!start.ok()) return start.failure();
    const auto size = static_cast<std::uint64_t>(length);
    const Result<Bytes> end = ReadBytesAt(old, name, size - std::min<std::uint64_t>(size, 2), 2);
    if (!end.ok()) return end.failure();
    if (std::string(start->begin(), start->end()) != header ||
        std::string(end->begin(), end->end()) != "\r\n") {
      return not_csv;
    }
    std::uint64_t quotes = 0;
    for (std::uint64_t at = 0; at < size; at += kScanBlock) {
      const Result<Bytes> block = ReadBytesAt(old, name, at, kScanBlock);
      if (!block.ok()) return block.failure();
      quotes += static_cast<std::uint64_t>(std::count(block->begin(), block->end(), '"'));
      if (block->size() < kScanBlock) break;
    }
    if (quotes % 2 != 0) return FatalFailure("File to update ends in a broken record");
    return {};
  }

  void AppendRecord(DocumentRecord&& document, Bytes& out) override {
    AppendCsvRecord(MakeExportRecord(std::move(document), choice_), out);
  }

 private:
  RecordChoice choice_;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeCsvWriter(const RecordChoice& choice) {
  return std::make_unique<CsvWriter>(choice);
}

}  // namespace wp::garnelot
