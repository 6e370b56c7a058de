#include "viewer/shell/document_export.h"

#include <algorithm>
#include <optional>
#include <string>

#include "formats/charset.h"
#include "formats/document_events.h"
#include "formats/index_area.h"
#include "viewer/render/document_writer.h"
#include "viewer/shell/input_selection.h"

namespace wp::quorvel {

// Reads `size` bytes at `offset`; false when the reader fails or the
// bytes are not all there.
bool ReadAt(ByteReader& reader, std::uint64_t offset, std::size_t size, Bytes& out) {
  out.resize(size);
  if (!reader.Seek(offset)) return false;
  std::size_t got = 0;
  while (got < size) {
    const std::ptrdiff_t n = reader.Read(std::span<std::uint8_t>(out.data() + got, size - got));
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return true;
}

namespace {

// Bytes of the text read at a time.
constexpr std::size_t kWindowSize = 1 << 20;
// Bytes of output handed on at a time.
constexpr std::size_t kDrainSize = 1 << 16;
// Events in a row that do not move the decoder on before a damaged
// document is given up.
constexpr int kMaxStill = 1 << 16;
// Text references of 6.0 packets: the target's number is the word at 2.
constexpr std::size_t kReferenceSize = 4;
constexpr std::size_t kReferenceTargetAt = 2;
constexpr std::size_t kMaxPacket = 0xFFFF;

// Gives `sink` the run of plain text at the state's position, when there is
// one, as one string, and moves the state past it.
bool TakePlainText(const EventSource& source, DecoderState& state, bool wp6, EventSink& sink,
                   std::string& scratch) {
  const std::size_t run = PlainTextRun(source, state, wp6);
  if (run == 0) return false;
  const ByteSpan bytes =
      source.bytes.subspan(static_cast<std::size_t>(state.position - source.base), run);
  scratch.resize(run);
  PlainTextChars(bytes, scratch.data());
  sink.PlainText(scratch);
  state.position += run;
  return true;
}

// 5.x inserted text as the printed text has it: a date as the word DATE, a
// paragraph number's text (code page 437, as far as the bytes given hold
// it), an unknown character as an inverted question mark; given to `sink`
// as characters.
constexpr std::string_view kInsertedDate = "DATE";
constexpr std::uint8_t kInsertedUnknown = 168;  // code page 437: inverted question mark

void GiveInsertedText(const DocumentEvent& inserted, const EventSource& source, EventSink& sink) {
  DocumentEvent e;
  e.kind = EventKind::kText;
  e.at = inserted.at;
  const auto give = [&](char32_t c) {
    e.ch = c;
    sink.Event(e);
  };
  switch (inserted.value) {
    case 0:
      for (const char c : kInsertedDate) give(static_cast<unsigned char>(c));
      return;
    case 1: {
      const std::uint64_t end = source.base + source.bytes.size();
      for (std::uint64_t at = std::max(inserted.text_begin, source.base);
           at < std::min(inserted.text_end, end); ++at) {
        give(Cp437ToUnicode(source.bytes[static_cast<std::size_t>(at - source.base)]));
      }
      return;
    }
    default:
      give(Cp437ToUnicode(kInsertedUnknown));
      return;
  }
}

// The text packets of a 6.0 document, read on demand.
class PacketFeeder final : public PacketEvents {
 public:
  PacketFeeder(const PreparedDocument& doc, ByteReader& reader, std::uint64_t document_start)
      : doc_(doc), reader_(reader), document_start_(document_start) {}

  bool Feed(std::uint16_t packet, EventSink& sink) override {
    const std::optional<IndexEntry> entry = TextEntry(packet);
    if (!entry) return false;
    Bytes data;
    if (!ReadAt(reader_, document_start_ + entry->offset, static_cast<std::size_t>(entry->size),
                data)) {
      return false;
    }
    const std::optional<std::size_t> start = Wp6PacketTextStart(data);
    if (!start) return false;
    const EventSource source{ByteSpan(data).subspan(*start), 0, true};
    DecoderState state;
    int still = 0;
    std::string run;
    for (;;) {
      if (TakePlainText(source, state, true, sink, run)) {
        still = 0;
        continue;
      }
      DocumentEvent event;
      const std::uint64_t before = state.position;
      if (NextWp6Event(source, state, event) != DecodeStatus::kEvent) return true;
      if (event.kind == EventKind::kDocumentEnd) return true;
      sink.Event(event);
      still = state.position == before ? still + 1 : 0;
      if (still > kMaxStill) return true;
    }
  }

 private:
  // The entry of the text packet that packet `number` leads to: itself, or
  // the one a text reference names.
  std::optional<IndexEntry> TextEntry(std::uint16_t number) {
    const IndexEntry* entry = PacketEntry(doc_.index, number);
    if (entry == nullptr) return std::nullopt;
    if (entry->type == kPacketTextReference &&
        entry->size >= static_cast<std::int32_t>(kReferenceSize)) {
      Bytes reference;
      if (!ReadAt(reader_, document_start_ + entry->offset, kReferenceSize, reference) ||
          reference.size() < kReferenceSize) {
        return std::nullopt;
      }
      entry = PacketEntry(doc_.index, GetLe16(reference, kReferenceTargetAt));
      if (entry == nullptr) return std::nullopt;
    }
    if (entry->type != kPacketEmbeddedText || entry->size <= 0 ||
        static_cast<std::size_t>(entry->size) > kMaxPacket) {
      return std::nullopt;
    }
    return *entry;
  }

  const PreparedDocument& doc_;
  ByteReader& reader_;
  std::uint64_t document_start_;
};

// Counts the pages of the events it passes on: one, and one more after
// each page end.
class PageCounter final : public EventSink {
 public:
  // `drain`, when given, takes `out` once it holds kDrainSize bytes.
  PageCounter(EventSink* next, std::string& out, const std::function<void(std::string&)>& drain)
      : next_(next), out_(out), drain_(drain) {}
  void Event(const DocumentEvent& e) override {
    using enum EventKind;
    const bool ends_page = e.kind == kSoftPageEnd || e.kind == kHardPageEnd ||
                           ((e.kind == kSoftLineEnd || e.kind == kHardLineEnd ||
                             e.kind == kTableRow || e.kind == kTableEnd) &&
                            (e.flags & event_flag::kEndsPage) != 0);
    if (ends_page) ++page_ends_;
    if (next_ == nullptr) return;
    next_->Event(e);
    if (drain_ && out_.size() >= kDrainSize) drain_(out_);
  }
  void PlainText(std::string_view text) override {
    if (next_ == nullptr) return;
    next_->PlainText(text);
    if (drain_ && out_.size() >= kDrainSize) drain_(out_);
  }
  std::uint64_t pages() const { return page_ends_ + 1; }

 private:
  EventSink* next_;
  std::string& out_;
  const std::function<void(std::string&)>& drain_;
  std::uint64_t page_ends_ = 0;
};

// Gives every event of the document's text to `sink`, reading the text
// through a window, up to the end of the stream or (piped) the next
// signature; `text_end` is set to that end. False when a read fails.
bool FeedText(const DocumentSource& source, EventSink& sink, std::uint64_t& text_end) {
  const PreparedDocument& doc = source.doc();
  const std::uint64_t start = source.document_start() + doc.text_start;
  std::uint64_t end = std::max(start, source.stream_size());
  if (source.piped()) {
    bool failed = false;
    const std::optional<std::uint64_t> next = FindNextDocument(source.reader(), start, failed);
    if (failed) return false;
    if (next) end = std::max(start, *next);
  }
  text_end = end;
  const std::uint64_t total = end - start;
  Bytes window;
  std::uint64_t base = 0;
  const auto fill = [&](std::uint64_t from) {
    base = from;
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowSize, total - from));
    return ReadAt(source.reader(), start + from, size, window);
  };
  if (!fill(0)) return false;
  DecoderState state;
  int still = 0;
  std::string run;
  for (;;) {
    const EventSource events{window, base, base + window.size() >= total};
    if (TakePlainText(events, state, doc.wp6, sink, run)) {
      still = 0;
      continue;
    }
    DocumentEvent event;
    const std::uint64_t before = state.position;
    const DecodeStatus status =
        doc.wp6 ? NextWp6Event(events, state, event) : NextWp5Event(events, state, event);
    if (status == DecodeStatus::kNeedMore) {
      if (state.position <= base && base == 0) return true;  // cannot happen: the decoder waits
      if (!fill(std::min(state.position, total))) return false;
      continue;
    }
    if (event.kind == EventKind::kDocumentEnd) return true;
    if (event.kind == EventKind::kInsertedText) {
      GiveInsertedText(event, events, sink);
    } else {
      sink.Event(event);
    }
    still = state.position == before ? still + 1 : 0;
    if (still > kMaxStill) return true;
  }
}

}  // namespace

ExportedDocument ExportDocument(const DocumentSource& source, ExportMarkup markup,
                                const ExportInfo& info,
                                const std::function<void(std::string&)>& drain) {
  ExportedDocument result;
  WriterDocument document;
  document.title = info.title;
  document.fields = info.fields;
  document.show_sections = info.show_sections;
  document.wp6 = source.doc().wp6;
  PacketFeeder packets(source.doc(), source.reader(), source.document_start());
  std::optional<DocumentWriter> writer;
  if (markup != ExportMarkup::kNone) {
    writer.emplace(markup == ExportMarkup::kHtml ? WriterFormat::kHtml : WriterFormat::kMarkdown,
                   document, document.wp6 ? &packets : nullptr, result.out);
  }
  PageCounter counter(writer ? &*writer : nullptr, result.out, drain);
  result.read = FeedText(source, counter, result.text_end);
  if (writer) {
    while (writer->FinishPart()) {
      if (drain && result.out.size() >= kDrainSize) drain(result.out);
    }
  }
  if (drain) drain(result.out);
  result.pages = counter.pages();
  return result;
}

}  // namespace wp::quorvel
