// Documents written out as Markdown (CommonMark with the GitHub table and
// footnote extensions) or as one HTML5 page, from the document decoder's
// events. A writer is a pure consumer: events in, UTF-8 text appended to a
// string, no input or output of its own. The text of a 6.0 note, header,
// footer, watermark, comment or box lives in a packet of the prefix; the
// writer asks its PacketEvents for that packet's events when it needs them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/document_events.h"
#include "viewer/render/markup_text.h"

namespace wp {

enum class WriterFormat : std::uint8_t { kMarkdown, kHtml };

// Takes the events of a document, one at a time.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Event(const DocumentEvent& event) = 0;
  // A run of plain text (PlainTextRun): printable ASCII characters and
  // blanks, each what a kText event or a soft kSpace event would be. Gives
  // those events one at a time unless a sink takes the run whole.
  virtual void PlainText(std::string_view text);
};

// Where a writer finds the text of a 6.0 packet.
class PacketEvents {
 public:
  virtual ~PacketEvents() = default;
  // Gives `sink` the events of the text of packet `packet`, up to its end
  // (the kDocumentEnd event is not given). False when the packet holds no
  // text that can be read.
  virtual bool Feed(std::uint16_t packet, EventSink& sink) = 0;
};

// What a page says of the document beside its text.
struct WriterDocument {
  std::string title;  // UTF-8: the descriptive name, else the file's name
  // Summary fields as (name, UTF-8 value): HTML <meta> lines.
  std::vector<std::pair<std::string, std::string>> fields;
  // Headers, footers, watermarks and comments are written where they
  // start (each packet once), between markers as the printed text has them.
  bool show_sections = false;
  // 6.0: a note's text is in a packet (5.x: it follows as events).
  bool wp6 = false;
};

// Writes one document. Event() appends finished blocks to `out` as they
// complete (the caller may take the text out between events); Finish()
// closes what is open and writes the notes after the body.
class DocumentWriter final : public EventSink {
 public:
  DocumentWriter(WriterFormat format, const WriterDocument& document, PacketEvents* packets,
                 std::string& out);
  ~DocumentWriter() override;
  DocumentWriter(const DocumentWriter&) = delete;
  DocumentWriter& operator=(const DocumentWriter&) = delete;

  void Event(const DocumentEvent& event) override;
  void PlainText(std::string_view text) override;
  void Finish();
  // Finish a part at a time (the caller may take the text out between
  // parts): false once the document is all written.
  bool FinishPart();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The whole of a document as one string: every event of `events` given to
// a writer, then Finish. For tests and fuzzers.
std::string WriteDocument(WriterFormat format, const WriterDocument& document,
                          PacketEvents* packets, const std::vector<DocumentEvent>& events);

}  // namespace wp
