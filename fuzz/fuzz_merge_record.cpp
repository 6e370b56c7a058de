// garnelot's record building: one whole merge record from a summary packet
// and the top-of-file text of a document area. Input: a flag byte (bit 0:
// -B, bit 1: -C, bit 2: -R, bit 3: password, bit 4: no summary), seven bytes
// of wanted fields (bit n-1 for field n), the packed time and the size (32
// bits each), the entry name and the volume label (a length byte, then the
// bytes), the summary packet (a 16-bit length, then the bytes), and the
// first block of the document area.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/text_stream.h"
#include "fuzz/fuzz_check.h"
#include "tools/summary-merger/merge_format.h"

namespace {

class Input {
 public:
  explicit Input(wp::ByteSpan bytes) : bytes_(bytes) {}
  bool Has(std::size_t n) const { return bytes_.size() - at_ >= n; }
  wp::ByteSpan Take(std::size_t n) {
    n = std::min(n, bytes_.size() - at_);
    const wp::ByteSpan part = bytes_.subspan(at_, n);
    at_ += n;
    return part;
  }
  std::string Text(std::size_t n) {
    const wp::ByteSpan part = Take(n);
    return std::string(part.begin(), part.end());
  }
  wp::ByteSpan Rest() { return Take(bytes_.size() - at_); }

 private:
  wp::ByteSpan bytes_;
  std::size_t at_ = 0;
};

// Merge text is a whole 6.0 stream: stepping over its items ends exactly at
// its end, with no code cut off.
void CheckWholeStream(wp::ByteSpan text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto length = wp::Wp6ItemLength(text, at);
    FUZZ_CHECK(length.has_value());
    at += *length;
  }
  FUZZ_CHECK(at == text.size());
}

bool EndsWith(const wp::Bytes& out, wp::ByteSpan tail) {
  return out.size() >= tail.size() && std::equal(tail.begin(), tail.end(), out.end() - tail.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(wp::ByteSpan(data, size));
  if (!in.Has(16)) return 0;
  const wp::ByteSpan head = in.Take(16);
  const std::uint8_t flags = head[0];
  wp::garnelot::AbstractChoice choice;
  choice.top_if_blank = (flags & 1) != 0;
  choice.top_for_missing = (flags & 2) != 0;
  choice.replace_abstract = (flags & 4) != 0;
  wp::garnelot::WantedFields wanted{};
  for (int id = 1; id <= wp::kSummaryFieldCount; ++id) {
    wanted[static_cast<std::size_t>(id)] = ((head[1 + (id - 1) / 8] >> ((id - 1) % 8)) & 1) != 0;
  }
  wp::garnelot::RecordFacts facts;
  facts.password_protected = (flags & 8) != 0;
  facts.packed_time = wp::GetLe32(head, 8);
  facts.size = wp::GetLe32(head, 12);
  facts.directory = "C:/DOCS/";
  facts.entry_name = in.Text(in.Take(1).empty() ? 0 : data[16] % 16);
  const wp::ByteSpan label_length = in.Take(1);
  facts.volume_label = in.Text(label_length.empty() ? 0 : label_length[0] % 12);
  const wp::ByteSpan packet_length = in.Take(2);
  const std::size_t packet_size = packet_length.size() == 2 ? wp::GetLe16(packet_length, 0) : 0;
  const wp::ByteSpan packet = in.Take(packet_size);
  const wp::ByteSpan rest = in.Rest();
  const wp::ByteSpan top_of_file = rest.first(std::min(rest.size(), wp::garnelot::kTopOfFileBlock));

  std::optional<wp::garnelot::LoadedSummary> summary;
  if ((flags & 16) == 0) {
    summary = wp::garnelot::MakeLoadedSummary(wp::Bytes(packet.begin(), packet.end()));
    // Each field of the summary alone is whole merge text.
    for (const auto& field : summary->fields) {
      if (!field || field->IsDate()) continue;
      wp::Bytes text;
      wp::garnelot::SummaryToMergeText(summary->packet, *field, text);
      CheckWholeStream(text);
    }
  }
  const wp::garnelot::LoadedSummary* loaded = summary ? &*summary : nullptr;

  // The top-of-file text stops near its limit: past it only the codes that
  // turn attributes off, and the attribute codes, which it does not count.
  wp::Bytes top;
  wp::garnelot::TopOfFileText(top_of_file, top);
  CheckWholeStream(top);
  FUZZ_CHECK(top.size() <= wp::garnelot::kTopOfFileLimit + wp::garnelot::kHardReturnCode.size() +
                               top_of_file.size() + 3 * (wp::garnelot::kLastTrackedAttribute + 1));

  wp::Bytes record;
  wp::garnelot::AppendRecord(facts, loaded, wanted, choice, top_of_file, record);
  CheckWholeStream(record);
  wp::Bytes ends;
  wp::garnelot::EndRecord(ends);
  FUZZ_CHECK(EndsWith(record, ends));
  if (wp::garnelot::NeedsTopOfFile(facts, loaded, wanted, choice)) {
    FUZZ_CHECK(std::search(record.begin(), record.end(), top.begin(), top.end()) != record.end());
  }
  return 0;
}
