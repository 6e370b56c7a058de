// One document on its way to a reader, whether the screen or the printed
// pages: it is opened and checked, then yields its summary page and its
// text pages in order. Read failures, and a document too large to open,
// come back as the Failure that ends the run.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "formats/byte_stream.h"
#include "runtime/failure.h"
#include "viewer/render/renderer.h"
#include "viewer/render/screen_page.h"
#include "viewer/render/summary_page.h"
#include "viewer/shell/document.h"

namespace wp::quorvel {

// The name of a piped document in headings and messages: the stream's
// name, numbered when the stream holds several documents.
std::string PipedDocumentName(int number, bool several);

// Whether the piped stream of `size` bytes holds more than one document,
// found before any is written by walking it as the printing walk will
// (without rendering), so that each document can be headed from the first
// on.
bool SeveralPipedDocuments(ByteReader& stream, std::uint64_t size);

class DocumentSource {
 public:
  // The document of `reader` that begins at `document_start` (0 for a
  // file); `stream_size` is the bytes the reader holds in all. `name` is
  // the name shown in titles, headings and messages.
  DocumentSource(std::string name, ByteReader& reader, std::uint64_t document_start,
                 std::uint64_t stream_size, SummaryDate date, bool piped)
      : name_(std::move(name)),
        reader_(reader),
        document_start_(document_start),
        stream_size_(stream_size),
        date_(date),
        piped_(piped) {}

  enum class Opening {
    kReady,        // text_missing() tells whether its text is there
    kNotDocument,  // doc().wp_signature: a WordPerfect file of another kind
    kRefused,      // password protected or damaged; Problem() says why
  };
  // Reads and checks the header (and a 6.0 index). Fails when the input
  // cannot be read or the document would not fit in memory.
  Result<Opening> Open();

  const std::string& name() const { return name_; }
  bool piped() const { return piped_; }
  ByteReader& reader() const { return reader_; }
  std::uint64_t document_start() const { return document_start_; }
  std::uint64_t stream_size() const { return stream_size_; }
  const PreparedDocument& doc() const { return doc_; }
  // A document that opened but lost its text: its summary may be shown.
  bool text_missing() const { return doc_.text_missing; }
  // The line saying why the document is not shown, or not whole.
  std::string Problem() const { return DocumentProblem(doc_, name_, piped_); }

  // The summary page into `page`: true when the document has one. Read
  // into the renderer's window storage, before the text is.
  Result<bool> SummaryPage(const SummaryPageLayout& layout, Renderer& renderer, ScreenPage& page);
  // Sets `renderer` at the start of the text.
  Status StartText(Renderer& renderer);
  // The renderer's next page into `page`. A document whose pages stop
  // moving on through the text (`watch` set for pages read in order) ends
  // there as one whose code runs beyond the reading window does:
  // kWindowOverrun.
  Result<RenderStatus> NextPage(Renderer& renderer, ScreenPage& page, bool watch);
  // The same with the page's rows given to `rows` (a search).
  Result<RenderStatus> NextRows(Renderer& renderer, RowSink& rows, bool watch);
  // Piped input: where the next document is expected, `whole` telling
  // whether this one was read to its end.
  std::uint64_t NextDocumentOffset(const Renderer& renderer, bool whole) const;

 private:
  std::string name_;
  ByteReader& reader_;
  std::uint64_t document_start_;
  std::uint64_t stream_size_;
  SummaryDate date_;
  bool piped_;
  template <class RenderOne>
  Result<RenderStatus> Next(Renderer& renderer, bool watch, RenderOne render);

  PreparedDocument doc_;
  int pages_without_progress_ = 0;
};

}  // namespace wp::quorvel
