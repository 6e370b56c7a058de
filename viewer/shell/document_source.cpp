#include "viewer/shell/document_source.h"

#include <algorithm>

#include "viewer/shell/input_selection.h"

namespace wp::quorvel {
namespace {

// Pages rendered in a row without the reading position moving before the
// document is taken to be stuck.
constexpr int kMaxPagesWithoutProgress = 10000;

}  // namespace

std::string PipedDocumentName(int number, bool several) {
  std::string name(kPipedName);
  if (several) name += " #" + std::to_string(number);
  return name;
}

bool SeveralPipedDocuments(ByteReader& stream, std::uint64_t size) {
  int documents = 0;
  DrivePipedInput(stream, [&](std::uint64_t start) {
    PipedVisit visit;
    visit.next_document_offset = start + sizeof kSignature;
    ShiftedReader shifted(stream, start);
    const PreparedDocument doc = PrepareDocument(shifted, size - start);
    if (doc.status == DocumentStatus::kNotDocument) return visit;
    if (++documents > 1) {
      visit.stop = true;
      return visit;
    }
    if (doc.status == DocumentStatus::kReady && !doc.text_missing) {
      // A document printed whole is followed by the first signature in
      // or after its text.
      bool failed = false;
      const auto next = FindNextDocument(stream, start + doc.text_start, failed);
      visit.next_document_offset = next ? *next : size;
    }
    return visit;
  });
  return documents > 1;
}

Result<DocumentSource::Opening> DocumentSource::Open() {
  pages_without_progress_ = 0;
  ShiftedReader shifted(reader_, document_start_);
  doc_ = PrepareDocument(shifted, stream_size_ - std::min(stream_size_, document_start_));
  switch (doc_.status) {
    case DocumentStatus::kReady:
      return Opening::kReady;
    case DocumentStatus::kNotDocument:
      return Opening::kNotDocument;
    case DocumentStatus::kPasswordProtected:
    case DocumentStatus::kNoIndex:
      return Opening::kRefused;
    case DocumentStatus::kInsufficientMemory: {
      Failure failure = FatalFailure(std::string(kInsufficientMemoryLine));
      failure.file = name_;
      return failure;
    }
    case DocumentStatus::kReadFailed:
      // The header is read from the stream, named as a whole.
      return IoFailure(piped_ ? std::string(kPipedName) : name_, doc_.error);
  }
  return Opening::kRefused;
}

Result<bool> DocumentSource::SummaryPage(const SummaryPageLayout& layout, Renderer& renderer,
                                         ScreenPage& page) {
  const SummarySource summary =
      SummarySourceOf(doc_, reader_, document_start_, stream_size_, date_);
  switch (RenderSummary(summary, name_, layout, renderer.window().bytes, page)) {
    case SummaryPageResult::kMade:
      return true;
    case SummaryPageResult::kNoSummary:
      return false;
    case SummaryPageResult::kReadFailed:
      break;
  }
  return IoFailure(name_, reader_.last_error());
}

Status DocumentSource::StartText(Renderer& renderer) {
  pages_without_progress_ = 0;
  if (!renderer.StartDocument(TextSourceOf(doc_, reader_, document_start_, piped_))) {
    return IoFailure(name_, reader_.last_error());
  }
  return {};
}

Result<RenderStatus> DocumentSource::NextPage(Renderer& renderer, ScreenPage& page, bool watch) {
  return Next(renderer, watch, [&] { return renderer.RenderPage(page, name_); });
}

Result<RenderStatus> DocumentSource::NextRows(Renderer& renderer, RowSink& rows, bool watch) {
  return Next(renderer, watch, [&] { return renderer.RenderRows(rows); });
}

template <class RenderOne>
Result<RenderStatus> DocumentSource::Next(Renderer& renderer, bool watch, RenderOne render) {
  const std::uint64_t before = renderer.window().StreamOffset(renderer.window().pos);
  const RenderStatus status = render();
  if (status == RenderStatus::kReadFailed) return IoFailure(name_, reader_.last_error());
  if (status != RenderStatus::kPage || !watch) return status;
  const std::uint64_t after = renderer.window().StreamOffset(renderer.window().pos);
  pages_without_progress_ = after == before ? pages_without_progress_ + 1 : 0;
  return pages_without_progress_ > kMaxPagesWithoutProgress ? RenderStatus::kWindowOverrun : status;
}

std::uint64_t DocumentSource::NextDocumentOffset(const Renderer& renderer, bool whole) const {
  return quorvel::NextDocumentOffset(renderer.window(), document_start_, stream_size_, whole);
}

}  // namespace wp::quorvel
