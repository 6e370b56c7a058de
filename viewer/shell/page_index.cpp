#include "viewer/shell/page_index.h"

#include <algorithm>

namespace wp::quorvel {
namespace {

// Bytes of the stream compared when a page start is taken up again.
constexpr std::size_t kCheckedBytes = 16;

}  // namespace

void PageIndex::Clear() {
  entries_.clear();
  carried_.clear();
  complete_ = false;
}

std::uint32_t PageIndex::Check(ByteSpan bytes) {
  // FNV-1a.
  std::uint32_t hash = 2166136261u;
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
  return hash;
}

void PageIndex::Record(const Renderer& renderer) {
  Entry entry;
  entry.start = renderer.SavePageStart();
  const std::u32string_view carried = renderer.CarriedText();
  entry.carried_at = static_cast<std::uint32_t>(carried_.size());
  entry.carried_size = static_cast<std::uint16_t>(carried.size());
  carried_.insert(carried_.end(), carried.begin(), carried.end());
  const ByteSpan unread = renderer.window().Unread();
  const ByteSpan checked = unread.first(std::min(unread.size(), kCheckedBytes));
  entry.check_size = static_cast<std::uint8_t>(checked.size());
  entry.check = Check(checked);
  entries_.push_back(entry);
}

std::optional<int> PageIndex::Resume(Renderer& renderer, int page) const {
  int from = std::clamp(page, 0, known() - 1);
  for (;; --from) {
    const Entry& entry = entries_[static_cast<std::size_t>(from)];
    if (!entry.start.resumable && from > 0) continue;
    const std::u32string_view carried(carried_.data() + entry.carried_at, entry.carried_size);
    if (!renderer.ResumeAt(entry.start, carried)) return std::nullopt;
    if (from == 0) return from;
    const ByteSpan unread = renderer.window().Unread();
    if (unread.size() >= entry.check_size &&
        Check(unread.first(entry.check_size)) == entry.check) {
      return from;
    }
  }
}

std::uint64_t PageIndex::Offset(int page) const {
  return entries_[static_cast<std::size_t>(page)].start.offset;
}

int PageIndex::PageAtOffset(std::uint64_t offset) const {
  const auto after = std::upper_bound(
      entries_.begin(), entries_.end(), offset,
      [](std::uint64_t value, const Entry& entry) { return value < entry.start.offset; });
  return std::max(0, static_cast<int>(after - entries_.begin()) - 1);
}

std::size_t PageIndex::MemoryUsed() const {
  return entries_.capacity() * sizeof(Entry) + carried_.capacity() * sizeof(char32_t);
}

CommandSet PermittedCommands(ViewMode mode, bool rewrap) {
  CommandSet set{Command::kNextFile, Command::kPickList, Command::kQuit,     Command::kDump,
                 Command::kWidth,    Command::kNewSpec,  Command::kHelp,     Command::kGoToPage,
                 Command::kSearchForward, Command::kSearchBackward, Command::kRepeatSearch,
                 Command::kRepeatSearchReverse};
  const bool first = mode == ViewMode::kFirstPage;
  const bool middle = mode == ViewMode::kMiddlePage;
  const bool last = mode == ViewMode::kLastPage;
  if (first || middle) {
    set.Add(Command::kForward);
    set.Add(Command::kLineDown);
    set.Add(Command::kToEnd);
    set.Add(Command::kSearch);
    set.Add(Command::kFind);
  }
  if (middle || last) {
    set.Add(Command::kBack);
    set.Add(Command::kLineUp);
  }
  if (first || middle || last) set.Add(Command::kRestart);
  if (!rewrap) {
    set.Add(Command::kScrollLeft);
    set.Add(Command::kScrollRight);
    set.Add(Command::kScrollHome);
  }
  return set;
}

std::string_view StatusText(ViewMode mode) {
  switch (mode) {
    case ViewMode::kFirstPage:
      return "PgD, [End], [Home], N(ext), Q(uit), S(earch), F(ind), h: help";
    case ViewMode::kMiddlePage:
      return "PgD, [End], PgU, [Home], N(ext), Q(uit), S(earch), F(ind), h: help";
    case ViewMode::kLastPage:
      return "PgU, [Home], N(ext), Q(uit), h: help";
    case ViewMode::kOnlyPage:
      return "N(ext), Q(uit), h: help";
  }
  return {};
}

}  // namespace wp::quorvel
