// JSON Lines: one JSON object per document, each on a line of its own.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "tools/summary-merger/export_format.h"
#include "tools/summary-merger/output_format.h"

namespace wp::garnelot {
namespace {

constexpr std::size_t kScanBlock = 1 << 16;

// The last line of a file of `size` bytes that ends with a line feed,
// without that line feed.
Result<Bytes> LastLine(File& file, const std::string& name, std::uint64_t size) {
  Bytes line;
  std::uint64_t end = size - 1;  // the final line feed
  while (end > 0) {
    const std::uint64_t from = end - std::min<std::uint64_t>(end, kScanBlock);
    Result<Bytes> block = ReadBytesAt(file, name, from, static_cast<std::size_t>(end - from));
    if (!block.ok()) return block.failure();
    const auto feed = std::find(block->rbegin(), block->rend(), '\n');
    line.insert(line.begin(), feed.base(), block->end());
    if (feed != block->rend()) break;
    end = from;
  }
  return line;
}

class JsonLinesWriter final : public RecordWriter {
 public:
  explicit JsonLinesWriter(const RecordChoice& choice) : choice_(choice), lines_(choice.ids) {}

  void StartOutput(Bytes&) override {}

  // A file of objects, its last line ended and a whole JSON object: a file
  // cut inside its last record would join the first new one on that line.
  // An empty file is taken.
  Status CheckExisting(File& old, const std::string& name, std::int64_t length) override {
    const Status not_jsonl = FatalFailure("File to update is not a JSON Lines file");
    if (length < 0) return not_jsonl;
    if (length == 0) return {};
    const auto size = static_cast<std::uint64_t>(length);
    const Result<Bytes> start = ReadBytesAt(old, name, 0, 1);
    if (!start.ok()) return start.failure();
    const Result<Bytes> end = ReadBytesAt(old, name, size - 1, 1);
    if (!end.ok()) return end.failure();
    if (*start != Bytes{'{'} || *end != Bytes{'\n'}) return not_jsonl;
    const Result<Bytes> last = LastLine(old, name, size);
    if (!last.ok()) return last.failure();
    const nlohmann::json parsed = nlohmann::json::parse(last->begin(), last->end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
      return FatalFailure("File to update ends in a broken record");
    }
    return {};
  }

  void AppendRecord(DocumentRecord&& document, Bytes& out) override {
    lines_.Append(MakeExportRecord(std::move(document), choice_), out);
  }

 private:
  RecordChoice choice_;
  JsonLinesBytes lines_;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeJsonLinesWriter(const RecordChoice& choice) {
  return std::make_unique<JsonLinesWriter>(choice);
}

}  // namespace wp::garnelot
