// The merge file: a WordPerfect 6.0 document whose document area holds one
// merge record after the other.
#include "tools/summary-merger/output_format.h"

namespace wp::garnelot {
namespace {

class MergeWriter final : public RecordWriter {
 public:
  explicit MergeWriter(const RecordChoice& choice) : choice_(choice) {}

  void StartOutput(Bytes& out) override {
    out.insert(out.end(), kNewFileStart.begin(), kNewFileStart.end());
  }

  // Any 6.0 document takes records at its end; an updated file keeps its
  // own start.
  Status CheckExisting(File& old, const std::string& name, std::int64_t length) override {
    const Status not_merge_file = FatalFailure("File to update is not secondary merge file");
    if (length < 0) return not_merge_file;
    const Result<Bytes> start = ReadBytesAt(old, name, 0, kFileHeaderSize);
    if (!start.ok()) return start.failure();
    FileHeader header;
    if (ReadFileHeader(*start, header) < kFileHeaderSize || !IsWp6Document(header)) {
      return not_merge_file;
    }
    return {};
  }

  void AppendRecord(DocumentRecord&& document, Bytes& out) override {
    garnelot::AppendRecord(document.facts, document.wp6, choice_.wanted, choice_.abstract,
                           document.top_of_file, out);
  }

 private:
  RecordChoice choice_;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeMergeWriter(const RecordChoice& choice) {
  return std::make_unique<MergeWriter>(choice);
}

}  // namespace wp::garnelot
