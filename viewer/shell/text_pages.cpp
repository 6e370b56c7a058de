/*
 * Renders text pages on demand and remembers in the index where each one starts, so that a page
 * can be reached again without starting from the top. At, Find, Last and ReachOffset bring the
 * single renderer before the page they need through Seek and then move it on by one page with
 * Step. The number renderer_next_ must match where the renderer really stands, since Seek trusts
 * it. After a failure nothing more is rendered until Begin.
 */
#include "viewer/shell/text_pages.h"

namespace wp::quorvel {

RenderSettings ScreenRenderSettings(const ScreenGeometry& geometry, const Settings& settings,
                                    std::uint8_t text_attribute) {
  const int width = LineWidthFor(settings, geometry.columns);
  RenderSettings out = MakeRenderSettings(geometry.rows, geometry.columns, settings.rewrap, width);
  // The page is as tall as the terminal's text area, whatever its height.
  out.screen_rows = geometry.rows;
  out.text_rows = geometry.text_rows();
  out.text_attribute = text_attribute;
  out.show_sections = settings.show_sections;
  out.classic = settings.classic;
  out.ascii_rules = settings.ascii;
  out.whole_characters = geometry.unicode && !settings.classic;
  return out;
}

// The slots are built anew with number -1, so At finds nothing in them, and page pointers handed
// out earlier become invalid. The index is left alone; Begin clears it for the new layout.
void TextPages::Fit(int rows, int columns, std::uint8_t attribute, std::size_t cached) {
  cache_.clear();
  cache_.resize(cached);
  for (Cached& slot : cache_) slot.page = std::make_unique<ScreenPage>(rows, columns, attribute);
  scratch_ = std::make_unique<ScreenPage>(rows, columns, attribute);
}

void TextPages::Begin(DocumentSource& source) {
  source_ = &source;
  index_.Clear();
  // Only the numbers are reset; the page buffers stay for the next text.
  for (Cached& slot : cache_) slot.number = -1;
  renderer_next_ = 0;
  failed_ = false;
  ends_inside_text_ = false;
  sections_met_ = false;
  failure_ = {};
  next_document_offset_ = 0;
}

bool TextPages::Fail(const Failure& failure) {
  failure_ = failure;
  failed_ = true;
  return false;
}

bool TextPages::Step(ScreenPage* page, RowSink* rows, bool record) {
  // The start is recorded before rendering, while the renderer still stands at it.
  if (record) index_.Record(renderer_);
  renderer_.section_met = false;
  const Result<RenderStatus> status = page != nullptr ? source_->NextPage(renderer_, *page, record)
                                                      : source_->NextRows(renderer_, *rows, record);
  ++renderer_next_;
  if (!status.ok()) return Fail(status.failure());
  if (renderer_.section_met) sections_met_ = true;
  // A code running beyond the reading window, or pages that stopped
  // moving on, end what can be shown.
  if (record && *status != RenderStatus::kPage) {
    index_.MarkComplete();
    ends_inside_text_ = renderer_.EndsInsideCode();
  }
  if (record && source_->piped()) {
    next_document_offset_ = std::max(
        next_document_offset_, source_->NextDocumentOffset(renderer_, renderer_.EndReached()));
  }
  return true;
}

bool TextPages::Seek(std::int64_t t) {
  if (failed_ || t < 0 || source_ == nullptr) return false;
  if (index_.complete() && t >= index_.known()) return false;
  const auto fail_read = [&] {
    return Fail(IoFailure(source_->name(), source_->reader().last_error()));
  };
  if (t < index_.known()) {
    if (renderer_next_ != t) {
      // Resume may put the renderer before an earlier page than the one asked for. The loop below
      // renders the pages between into the scratch page, without recording them a second time.
      const std::optional<std::int64_t> from = index_.Resume(renderer_, t);
      if (!from) return fail_read();
      renderer_next_ = *from;
    }
    while (renderer_next_ < t) {
      if (!Step(scratch_.get(), nullptr, false)) return false;
    }
    return true;
  }
  // Beyond the pages known: the renderer is brought to the start of the
  // first unknown page, and pages are rendered and recorded up to `t`.
  if (renderer_next_ != index_.known()) {
    // The last known page is the nearest recorded start. With 5 pages known, page 4 is resumed and
    // rendered once more, which leaves the renderer before page 5.
    const std::optional<std::int64_t> from = index_.Resume(renderer_, index_.known() - 1);
    if (!from) return fail_read();
    renderer_next_ = *from;
    while (renderer_next_ < index_.known()) {
      if (!Step(scratch_.get(), nullptr, false)) return false;
    }
  }
  while (renderer_next_ < t) {
    if (!Step(scratch_.get(), nullptr, true)) return false;
    // The page just rendered was the last one and lies before `t`, so page `t` does not exist.
    if (index_.complete()) return false;
  }
  return true;
}

bool TextPages::Render(std::int64_t t, ScreenPage& page) {
  if (!Seek(t)) return false;
  // A page is recorded only when it is the first unknown one, so each start enters the index once
  // and in order.
  return Step(&page, nullptr, renderer_next_ == index_.known());
}

std::optional<std::int64_t> TextPages::Find(const RowTest& test, std::int64_t from, bool forward) {
  class Rows : public RowSink {
   public:
    explicit Rows(const RowTest& test) : test_(test) {}
    void Row(std::u32string_view row, const Graphemes& graphemes) override {
      // After a hit the other rows are no longer tested, but the page is still rendered to its
      // end, so that the renderer stands before the next one.
      if (!hit && test_(row, graphemes)) hit = true;
    }
    bool hit = false;

   private:
    const RowTest& test_;
  };
  for (std::int64_t t = std::max<std::int64_t>(from, 0); t >= 0; t += forward ? 1 : -1) {
    if (!Seek(t)) {
      if (forward || failed_) return std::nullopt;
      // Backwards from beyond the end, missing pages are passed over until one exists.
      continue;
    }
    Rows rows(test);
    if (!Step(nullptr, &rows, renderer_next_ == index_.known())) return std::nullopt;
    if (rows.hit) return t;
  }
  return std::nullopt;
}

const ScreenPage* TextPages::At(std::int64_t t) {
  if (t < 0 || cache_.empty()) return nullptr;
  for (Cached& slot : cache_) {
    if (slot.number == t) {
      slot.used = ++use_clock_;
      return slot.page.get();
    }
  }
  Cached* oldest = &cache_.front();
  for (Cached& slot : cache_) {
    if (slot.used < oldest->used) oldest = &slot;
  }
  // Rendering overwrites the slot even if it fails halfway, so the slot gives up its number first
  // and a half-drawn page is not found later.
  oldest->number = -1;
  if (!Render(t, *oldest->page)) return nullptr;
  oldest->number = t;
  oldest->used = ++use_clock_;
  return oldest->page.get();
}

std::int64_t TextPages::Last() {
  while (!index_.complete() && !failed_) {
    if (!Render(index_.known(), *scratch_)) break;
  }
  // A document without a known page gives 0, as does one with a single page.
  return std::max<std::int64_t>(index_.known(), 1) - 1;
}

void TextPages::ReachOffset(std::uint64_t offset) {
  while (!index_.complete() && !failed_ &&
         (index_.known() == 0 || index_.Offset(index_.known() - 1) <= offset)) {
    if (!Render(index_.known(), *scratch_)) break;
  }
}

}  // namespace wp::quorvel
