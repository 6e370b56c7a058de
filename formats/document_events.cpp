#include "formats/document_events.h"

#include <array>

#include "formats/event_decoding.h"

namespace wp {
namespace event_decoding {

DecodeStatus SourceEnd(const EventSource& source, DecoderState& state, DocumentEvent& event) {
  const std::uint64_t end = source.base + source.bytes.size();
  if (state.position < source.base || !source.at_end) return DecodeStatus::kNeedMore;
  event = DocumentEvent{};
  event.kind = EventKind::kDocumentEnd;
  event.at = end;
  if (state.cut_short || state.position > end) event.flags = event_flag::kCutShort;
  state.ended = true;
  return DecodeStatus::kEvent;
}

TextAttribute AttributeOf(std::uint8_t n) {
  return n <= static_cast<std::uint8_t>(TextAttribute::kReverseVideo)
             ? static_cast<TextAttribute>(n)
             : TextAttribute::kOther;
}

}  // namespace event_decoding

std::optional<std::size_t> Wp6PacketTextStart(ByteSpan packet) {
  constexpr std::size_t kTextStartAt = 2;
  constexpr std::size_t kHead = 6;
  if (packet.size() < kHead) return std::nullopt;
  const std::size_t start = GetLe32(packet, kTextStartAt) & 0xFFFF;
  if (start > packet.size()) return std::nullopt;
  return start;
}

int TableColumnWidth(ByteSpan widths, std::size_t n) {
  if (n >= widths.size() / 2) return 0;
  return GetLe16(widths, 2 * n);
}

std::string_view EventKindName(EventKind kind) {
  static constexpr std::array<std::string_view,
                              static_cast<std::size_t>(EventKind::kDocumentEnd) + 1>
      kNames = {
          "text",        "space",           "hyphen",        "attribute-on",  "attribute-off",
          "align",       "soft-line-end",   "hard-line-end", "soft-page-end", "hard-page-end",
          "table-start", "table-cell",      "table-row",     "table-end",     "table-column",
          "note-start",  "note-number-end", "note-end",      "box-start",     "box-caption-end",
          "box-end",     "graphic-line",    "section-start", "section-end",   "comment",
          "merge",       "hidden-start",    "hidden-end",    "skip-start",    "skip-end",
          "page-number", "columns",         "inserted-text", "format",        "unknown",
          "document-end"};
  const auto n = static_cast<std::size_t>(kind);
  return n < kNames.size() ? kNames[n] : std::string_view();
}

}  // namespace wp
