// The text pages of the document being viewed, at one layout: rendered on
// demand, their starts kept in the page index, the last few kept at hand.
// A page is a function of where it starts: whichever way a page is reached
// (in order, backwards, by number, after the layout changed), its rows are
// the same.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/failure.h"
#include "viewer/render/renderer.h"
#include "viewer/render/screen_page.h"
#include "viewer/shell/document_source.h"
#include "viewer/shell/options.h"
#include "viewer/shell/page_index.h"
#include "viewer/shell/screen.h"

namespace wp::quorvel {

// The rendering of pages as tall as the text area of `geometry` and as wide
// as it, with the layout that `settings` asks for.
RenderSettings ScreenRenderSettings(const ScreenGeometry& geometry, const Settings& settings,
                                    std::uint8_t text_attribute);

class TextPages {
 public:
  explicit TextPages(Renderer& renderer) : renderer_(renderer) {}
  TextPages(const TextPages&) = delete;
  TextPages& operator=(const TextPages&) = delete;

  // Pages of `rows` x `columns` cells in `attribute`, `cached` of them kept
  // at hand; forgets every page.
  void Fit(int rows, int columns, std::uint8_t attribute, std::size_t cached);
  // The text of `source` from its start, for the renderer's settings: the
  // renderer has been started on the text (DocumentSource::StartText).
  void Begin(DocumentSource& source);

  // Text page `t` (from 0): null beyond the end of the document, or when
  // the input failed (failed() then says so).
  const ScreenPage* At(std::int64_t t);
  // Renders every page to the end of the document; the number of the last
  // (0 for a document without text).
  std::int64_t Last();
  // The test a search puts to each row of a page.
  // A row's cells, and the graphemes its grapheme cells refer to.
  using RowTest = std::function<bool(std::u32string_view, const Graphemes&)>;
  // The first page from `from` on (`forward`), or the last page up to
  // `from`, one of whose rows passes `test`: the rows are those the page
  // shows (its notes, boxes and headers among them), read without laying
  // out a screen page. Nothing when no page has one, or when the input
  // failed (failed()).
  std::optional<std::int64_t> Find(const RowTest& test, std::int64_t from, bool forward);

  // Renders pages until the index knows the page holding stream offset
  // `offset` (or the document ends).
  void ReachOffset(std::uint64_t offset);

  const PageIndex& index() const { return index_; }
  // The last page has been rendered, and the file ends inside a code of
  // the text: what followed the cut is lost.
  bool ends_inside_text() const { return ends_inside_text_; }
  bool failed() const { return failed_; }
  const Failure& failure() const { return failure_; }
  // A header, footer, watermark or comment code has been met on a page
  // rendered since Begin.
  bool sections_met() const { return sections_met_; }
  // Piped input: the furthest offset where the next document may begin.
  std::uint64_t next_document_offset() const { return next_document_offset_; }
  // A scratch page for callers that render pages they do not keep.
  ScreenPage& scratch() { return *scratch_; }

 private:
  bool Render(std::int64_t t, ScreenPage& page);
  // Brings the renderer before page `t`; false when the document ends
  // before it or the input failed.
  bool Seek(std::int64_t t);
  // Renders the page the renderer stands before into `page`, or its rows
  // into `rows`; `record` keeps its start in the index.
  bool Step(ScreenPage* page, RowSink* rows, bool record);
  bool Fail(const Failure& failure);

  struct Cached {
    std::int64_t number = -1;
    unsigned used = 0;
    std::unique_ptr<ScreenPage> page;
  };

  Renderer& renderer_;
  DocumentSource* source_ = nullptr;
  PageIndex index_;
  std::vector<Cached> cache_;
  unsigned use_clock_ = 0;
  std::unique_ptr<ScreenPage> scratch_;
  std::int64_t renderer_next_ = 0;  // the page the renderer stands before
  bool failed_ = false;
  bool ends_inside_text_ = false;
  bool sections_met_ = false;
  Failure failure_;
  std::uint64_t next_document_offset_ = 0;
};

}  // namespace wp::quorvel
