/*
 * Keeps the slot numbers of a circle of rendered pages and derives from them the view mode, its
 * permitted commands and its status text. BuildRing links the slots once, and ResetRing clears the
 * position for a new document but keeps the links. GoBack and StepForward merely choose a target
 * or end going back; TakeNextPage then makes the move and, going forward, advances the ring.
 */
#include "viewer/shell/page_ring.h"

#include <algorithm>

namespace wp::quorvel {

void BuildRing(PageRing& ring, int page_count) {
  const int n = std::clamp(page_count, kMinPageCount, kMaxPageCount);
  ring.page_count = n;
  ring.next.fill(0);
  ring.prev.fill(0);
  ring.next[0] = 1;
  for (int i = 1; i <= n; ++i) {
    ring.next[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i == n ? 1 : i + 1);
    ring.prev[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i == 1 ? n : i - 1);
  }
  ResetRing(ring);
}

void ResetRing(PageRing& ring) {
  ring.oldest = 0;
  ring.newest = 0;
  ring.ahead = 0;
  ring.shown = 0;
  ring.target = 0;
  ring.wrapped = false;
  ring.more_to_render = true;
  ring.going_back = false;
  ring.end_reached = false;
  ring.summary_first = false;
  ring.hscroll = 1;
}

// With three slots, successive calls give newest 1, 2, 3, 1 and ahead 2, 3, 1, 2, while oldest
// goes 1, 1, 2, 3. Once wrapped, one slot is thus kept out of reach for the page rendered ahead,
// and the user can return to page_count - 1 pages.
void AdvanceRing(PageRing& ring) {
  if (ring.newest == 0) {
    ring.newest = 1;
    ring.oldest = 1;
    ring.ahead = 2;
    return;
  }
  ring.ahead = ring.next[ring.ahead];
  ring.newest = ring.next[ring.newest];
  if (ring.wrapped) {
    ring.oldest = ring.next[ring.oldest];
  } else if (ring.newest == ring.page_count) {
    // Slot 1 is about to receive the page rendered ahead.
    ring.wrapped = true;
    ring.oldest = 2;
  }
}

ViewMode ComputeMode(const PageRing& ring) {
  if (!ring.more_to_render && !ring.going_back) {
    return ring.newest == ring.oldest ? ViewMode::kOnlyPage : ViewMode::kLastPage;
  }
  if (!ring.more_to_render && ring.shown == ring.newest) return ViewMode::kLastPage;
  if (ring.oldest == ring.shown) return ViewMode::kFirstPage;
  return ViewMode::kMiddlePage;
}

void StepForward(PageRing& ring) {
  if (!ring.going_back) return;
  // TakeNextPage has made target equal to the slot shown, so this asks whether the newest page is
  // on the screen already.
  if (ring.newest == ring.target) {
    ring.going_back = false;
  } else {
    ring.target = ring.next[ring.shown];
  }
}

// Does not compare with oldest; PermittedKeys guards that end by leaving kBack out of kFirstPage.
void GoBack(PageRing& ring) {
  ring.going_back = true;
  ring.target = ring.prev[ring.shown];
}

void TakeNextPage(PageRing& ring) {
  if (!ring.going_back) ring.target = ring.more_to_render ? ring.ahead : ring.next[ring.shown];
  ring.shown = static_cast<std::uint8_t>(ring.target);
  if (!ring.going_back) {
    AdvanceRing(ring);
    // end_reached was set when this page was rendered, so rendering stops counting as pending only
    // now that the page is taken.
    if (ring.end_reached) ring.more_to_render = false;
  }
}

CommandSet PermittedKeys(ViewMode mode, bool rewrap) {
  CommandSet set{Command::kNextFile, Command::kPickList, Command::kQuit,
                 Command::kDump,     Command::kWidth,    Command::kNewSpec};
  const bool first = mode == ViewMode::kFirstPage;
  const bool middle = mode == ViewMode::kMiddlePage;
  const bool last = mode == ViewMode::kLastPage;
  if (first || middle) {
    set.Add(Command::kForward);
    set.Add(Command::kToEnd);
    set.Add(Command::kSearch);
    set.Add(Command::kFind);
  }
  if (middle || last) set.Add(Command::kBack);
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
      return "PgD, [End], [Home], N(ext), Q(uit), S(earch), F(ind)";
    case ViewMode::kMiddlePage:
      return "PgD, [End], PgU, [Home], N(ext), Q(uit), S(earch), F(ind)";
    case ViewMode::kLastPage:
      return "PgU, [Home], N(ext), Q(uit)";
    case ViewMode::kOnlyPage:
      return "N(ext), Q(uit)";
  }
  return {};
}

}  // namespace wp::quorvel
