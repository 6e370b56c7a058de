#include "viewer/shell/page_index.h"

#include <algorithm>
#include <tuple>

#include "formats/charset.h"
#include "viewer/shell/screen.h"

namespace wp::quorvel {
namespace {

// Bytes of the stream compared when a page start is taken up again.
constexpr std::size_t kCheckedBytes = 16;
// Sets of renderer values looked at for one that a new page shares.
constexpr std::size_t kRecentStates = 16;

// The renderer values of two page starts agree (their offsets aside).
bool SameValues(const Renderer::PageStart& a, const Renderer::PageStart& b) {
  const auto values = [](const Renderer::PageStart& s) {
    return std::tie(s.page_number.value, s.page_number.style, s.table.row, s.table.column,
                    s.table.just_started, s.table.grid_line, s.table.as_list, s.wp5.column_type,
                    s.wp5.column_count, s.wp5.column_mode, s.wp5.column_number, s.wp5.box_type,
                    s.wp5.line_end_owed, s.hidden_depth, s.skip_depth, s.note_packet,
                    s.hanging_indent, s.centre_next_line, s.emphasis, s.resumable);
  };
  return values(a) == values(b);
}

}  // namespace

void PageIndex::Clear() {
  entries_.clear();
  states_.clear();
  carried_.clear();
  complete_ = false;
}

std::uint32_t PageIndex::Check(ByteSpan unread) {
  // FNV-1a of the first bytes (fewer only where the document ends, and
  // then as many when read again).
  const ByteSpan bytes = unread.first(std::min(unread.size(), kCheckedBytes));
  std::uint32_t hash = 2166136261u;
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
  return hash;
}

void PageIndex::Record(const Renderer& renderer) {
  Entry entry;
  Renderer::PageStart start = renderer.SavePageStart();
  entry.offset = start.offset;
  entry.note_packet = start.note_packet;
  start.offset = 0;
  start.note_packet = 0;
  // Pages alternate between a few sets of values (inside a note and out
  // of it): the last few are looked at before a new one is kept.
  std::size_t state = states_.size();
  for (std::size_t k = states_.size(); k > 0 && states_.size() - k < kRecentStates; --k) {
    if (SameValues(states_[k - 1], start)) {
      state = k - 1;
      break;
    }
  }
  if (state == states_.size()) states_.push_back(start);
  entry.state = static_cast<std::uint32_t>(state);
  entry.carried_at = static_cast<std::uint32_t>(carried_.size());
  carried_text_.clear();
  renderer.AppendCarriedText(carried_text_);
  for (const char32_t c : carried_text_) AppendUtf8(carried_, c);
  entry.carried_size = static_cast<std::uint16_t>(carried_.size() - entry.carried_at);
  entry.check = Check(renderer.window().Unread());
  entries_.push_back(entry);
}

std::optional<std::int64_t> PageIndex::Resume(Renderer& renderer, std::int64_t page) const {
  std::int64_t from = std::clamp<std::int64_t>(page, 0, known() - 1);
  std::u32string carried;
  for (;; --from) {
    const Entry& entry = entries_[static_cast<std::size_t>(from)];
    Renderer::PageStart start = states_[entry.state];
    if (!start.resumable && from > 0) continue;
    start.offset = entry.offset;
    start.note_packet = entry.note_packet;
    carried = DecodeUtf8(std::string_view(carried_).substr(entry.carried_at, entry.carried_size));
    if (!renderer.ResumeAt(start, carried)) return std::nullopt;
    if (from == 0) return from;
    if (Check(renderer.window().Unread()) == entry.check) return from;
  }
}

std::uint64_t PageIndex::Offset(std::int64_t page) const {
  return entries_[static_cast<std::size_t>(page)].offset;
}

std::int64_t PageIndex::PageAtOffset(std::uint64_t offset) const {
  const auto after = std::upper_bound(
      entries_.begin(), entries_.end(), offset,
      [](std::uint64_t value, const Entry& entry) { return value < entry.offset; });
  return std::max<std::int64_t>(0, (after - entries_.begin()) - 1);
}

std::size_t PageIndex::MemoryUsed() const {
  return entries_.size() * sizeof(Entry) + states_.capacity() * sizeof(Renderer::PageStart) +
         carried_.capacity();
}

CommandSet PermittedCommands(ViewMode mode, bool rewrap) {
  CommandSet set{Command::kNextFile,       Command::kPickList,       Command::kQuit,
                 Command::kDump,           Command::kWidth,          Command::kNewSpec,
                 Command::kHelp,           Command::kGoToPage,       Command::kSearchForward,
                 Command::kSearchBackward, Command::kRepeatSearch,   Command::kRepeatSearchReverse,
                 Command::kPreviousFile,   Command::kToggleSections, Command::kRepaint};
  const bool first = mode == ViewMode::kFirstPage;
  const bool middle = mode == ViewMode::kMiddlePage;
  const bool last = mode == ViewMode::kLastPage;
  if (first || middle) {
    set.Add(Command::kForward);
    set.Add(Command::kLineDown);
    set.Add(Command::kHalfForward);
    set.Add(Command::kToEnd);
    set.Add(Command::kSearch);
    set.Add(Command::kFind);
  }
  if (middle || last) {
    set.Add(Command::kBack);
    set.Add(Command::kLineUp);
    set.Add(Command::kHalfBack);
  }
  if (first || middle || last) set.Add(Command::kRestart);
  if (!rewrap) {
    set.Add(Command::kScrollLeft);
    set.Add(Command::kScrollRight);
    set.Add(Command::kScrollHome);
  }
  return set;
}

}  // namespace wp::quorvel
