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
  return out;
}

void TextPages::Fit(int rows, int columns, std::uint8_t attribute, std::size_t cached) {
  cache_.clear();
  cache_.resize(cached);
  for (Cached& slot : cache_) slot.page = std::make_unique<ScreenPage>(rows, columns, attribute);
  scratch_ = std::make_unique<ScreenPage>(rows, columns, attribute);
}

void TextPages::Begin(DocumentSource& source) {
  source_ = &source;
  index_.Clear();
  for (Cached& slot : cache_) slot.number = -1;
  renderer_next_ = 0;
  failed_ = false;
  ends_inside_text_ = false;
  failure_ = {};
  next_document_offset_ = 0;
}

bool TextPages::Fail(const Failure& failure) {
  failure_ = failure;
  failed_ = true;
  return false;
}

bool TextPages::RenderNext(ScreenPage& page, bool record) {
  if (record) index_.Record(renderer_);
  const Result<RenderStatus> status = source_->NextPage(renderer_, page, record);
  ++renderer_next_;
  if (!status.ok()) return Fail(status.failure());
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

bool TextPages::Render(std::int64_t t, ScreenPage& page) {
  if (failed_ || t < 0 || source_ == nullptr) return false;
  if (index_.complete() && t >= index_.known()) return false;
  const auto fail_read = [&] {
    return Fail(IoFailure(source_->name(), source_->reader().last_error()));
  };
  if (t < index_.known()) {
    if (renderer_next_ != t) {
      const std::optional<std::int64_t> from = index_.Resume(renderer_, t);
      if (!from) return fail_read();
      renderer_next_ = *from;
    }
    while (renderer_next_ < t) {
      if (!RenderNext(*scratch_, false)) return false;
    }
    return RenderNext(page, false);
  }
  // Beyond the pages known: the renderer is brought to the start of the
  // first unknown page, and pages are rendered and recorded up to `t`.
  if (renderer_next_ != index_.known()) {
    const std::optional<std::int64_t> from = index_.Resume(renderer_, index_.known() - 1);
    if (!from) return fail_read();
    renderer_next_ = *from;
    while (renderer_next_ < index_.known()) {
      if (!RenderNext(*scratch_, false)) return false;
    }
  }
  for (;;) {
    const std::int64_t number = renderer_next_;
    if (!RenderNext(number == t ? page : *scratch_, true)) return false;
    if (number == t) return true;
    if (index_.complete()) return false;
  }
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
  return std::max<std::int64_t>(index_.known(), 1) - 1;
}

void TextPages::ReachOffset(std::uint64_t offset) {
  while (!index_.complete() && !failed_ &&
         (index_.known() == 0 || index_.Offset(index_.known() - 1) <= offset)) {
    if (!Render(index_.known(), *scratch_)) break;
  }
}

}  // namespace wp::quorvel
