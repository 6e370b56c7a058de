#include "viewer/shell/page_ring.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace wp::quorvel {
namespace {

// The viewing loop's use of the ring over a document of `pages` text pages,
// with page numbers in place of rendered pages (0 is the summary page).
class RingWalk {
 public:
  RingWalk(int page_count, int pages, bool summary = false) : pages_(pages) {
    BuildRing(ring_, page_count);
    ResetRing(ring_);
    if (summary) {
      ring_.ahead = ring_.next[0];
      slot_page_[ring_.ahead] = 0;
      ring_.summary_first = true;
    } else {
      ring_.ahead = ring_.next[0];
      Render();
      if (ring_.end_reached) ring_.more_to_render = false;
    }
    ring_.summary_first = false;
    Step();
  }

  // Forward and Back as the loop carries them out; false when the mode
  // does not permit the key (the loop would beep).
  bool Forward() {
    if (!PermittedKeys(Mode(), true).Has(Command::kForward)) return false;
    StepForward(ring_);
    Step();
    return true;
  }
  bool Back() {
    if (!PermittedKeys(Mode(), true).Has(Command::kBack)) return false;
    GoBack(ring_);
    Step();
    return true;
  }

  int ShownPage() const { return slot_page_[ring_.shown]; }
  ViewMode Mode() const { return ComputeMode(ring_); }
  const PageRing& ring() const { return ring_; }
  int rendered() const { return next_page_ - 1; }

 private:
  void Render() {
    slot_page_[ring_.ahead] = next_page_;
    ring_.end_reached = next_page_ >= pages_;
    ++next_page_;
  }
  void Step() {
    TakeNextPage(ring_);
    if (ShouldRenderAhead(ring_)) Render();
  }

  PageRing ring_;
  int pages_;
  int next_page_ = 1;
  std::array<int, kMaxPageCount + 1> slot_page_{};
};

TEST(PageRing, LinksFormOneCircle) {
  for (const int count : {2, 3, 10}) {
    PageRing ring;
    BuildRing(ring, count);
    EXPECT_EQ(ring.page_count, count);
    EXPECT_EQ(ring.next[0], 1);
    for (int i = 1; i <= count; ++i) {
      const auto s = static_cast<std::size_t>(i);
      EXPECT_EQ(ring.next[s], i == count ? 1 : i + 1) << count << " slots, slot " << i;
      EXPECT_EQ(ring.prev[ring.next[s]], i) << count << " slots, slot " << i;
    }
  }
}

TEST(PageRing, CountKeptWithinTwoToTen) {
  PageRing ring;
  BuildRing(ring, 1);
  EXPECT_EQ(ring.page_count, 2);
  EXPECT_EQ(ring.next[1], 2);
  EXPECT_EQ(ring.next[2], 1);
  BuildRing(ring, 40);
  EXPECT_EQ(ring.page_count, 10);
}

TEST(PageRing, TwoSlotsNeverOfferGoingBack) {
  RingWalk walk(2, 5);
  std::vector<ViewMode> modes{walk.Mode()};
  std::vector<int> shown{walk.ShownPage()};
  while (walk.Forward()) {
    modes.push_back(walk.Mode());
    shown.push_back(walk.ShownPage());
    EXPECT_EQ(walk.ring().oldest, walk.ring().newest);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(modes,
            (std::vector<ViewMode>{ViewMode::kFirstPage, ViewMode::kFirstPage, ViewMode::kFirstPage,
                                   ViewMode::kFirstPage, ViewMode::kOnlyPage}));
  EXPECT_FALSE(walk.Back());
}

TEST(PageRing, TwelvePagesInTenSlots) {
  RingWalk walk(10, 12);
  for (int page = 2; page <= 10; ++page) ASSERT_TRUE(walk.Forward());
  // Page 11 has been rendered ahead into slot 1: page 1 is gone and page 2
  // is the oldest held.
  EXPECT_EQ(walk.ShownPage(), 10);
  EXPECT_EQ(walk.rendered(), 11);
  EXPECT_TRUE(walk.ring().wrapped);
  EXPECT_EQ(walk.ring().oldest, 2);
  for (int page = 9; page >= 2; --page) {
    ASSERT_TRUE(walk.Back());
    EXPECT_EQ(walk.ShownPage(), page);
  }
  EXPECT_EQ(walk.Mode(), ViewMode::kFirstPage);
  EXPECT_FALSE(walk.Back());
  // Forward again through the held pages to the end: no page is rendered
  // twice, and the last is shown as the last.
  for (int page = 3; page <= 12; ++page) {
    ASSERT_TRUE(walk.Forward());
    EXPECT_EQ(walk.ShownPage(), page);
  }
  EXPECT_EQ(walk.rendered(), 12);
  EXPECT_EQ(walk.Mode(), ViewMode::kLastPage);
  EXPECT_FALSE(walk.Forward());
  // Back from the last page reaches PageCount - 2 pages.
  int steps = 0;
  while (walk.Back()) ++steps;
  EXPECT_EQ(steps, 8);
  EXPECT_EQ(walk.ShownPage(), 4);
}

TEST(PageRing, BackTwiceThenForwardThrice) {
  RingWalk walk(10, 20);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(walk.Forward());
  ASSERT_EQ(walk.ShownPage(), 5);
  ASSERT_EQ(walk.ring().shown, walk.ring().newest);
  const int keys[] = {-1, -1, +1, +1, +1};
  const int expected[] = {4, 3, 4, 5, 6};
  const ViewMode modes[] = {ViewMode::kMiddlePage, ViewMode::kMiddlePage, ViewMode::kMiddlePage,
                            ViewMode::kMiddlePage, ViewMode::kMiddlePage};
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    ASSERT_TRUE(keys[i] < 0 ? walk.Back() : walk.Forward()) << "key " << i;
    EXPECT_EQ(walk.ShownPage(), expected[i]) << "key " << i;
    EXPECT_EQ(walk.Mode(), modes[i]) << "key " << i;
  }
  EXPECT_FALSE(walk.ring().going_back);
  EXPECT_EQ(walk.rendered(), 7);
}

TEST(PageRing, FirstPageBackRefusedLastPageForwardRefused) {
  RingWalk walk(10, 3);
  EXPECT_EQ(walk.Mode(), ViewMode::kFirstPage);
  EXPECT_FALSE(walk.Back());
  ASSERT_TRUE(walk.Forward());
  EXPECT_EQ(walk.Mode(), ViewMode::kMiddlePage);
  ASSERT_TRUE(walk.Forward());
  EXPECT_EQ(walk.Mode(), ViewMode::kLastPage);
  EXPECT_FALSE(walk.Forward());
  // Back from the last page and forward again returns to it as the last.
  ASSERT_TRUE(walk.Back());
  EXPECT_EQ(walk.ShownPage(), 2);
  EXPECT_EQ(walk.Mode(), ViewMode::kMiddlePage);
  ASSERT_TRUE(walk.Forward());
  EXPECT_EQ(walk.ShownPage(), 3);
  EXPECT_EQ(walk.Mode(), ViewMode::kLastPage);
}

TEST(PageRing, OneScreenDocumentIsOnlyPage) {
  RingWalk walk(10, 1);
  EXPECT_EQ(walk.ShownPage(), 1);
  EXPECT_EQ(walk.Mode(), ViewMode::kOnlyPage);
  EXPECT_EQ(StatusText(walk.Mode()), "N(ext), Q(uit)");
  EXPECT_FALSE(walk.Forward());
  EXPECT_FALSE(walk.Back());
}

TEST(PageRing, SummaryPageComesFirst) {
  RingWalk walk(10, 1, /*summary=*/true);
  EXPECT_EQ(walk.ShownPage(), 0);
  EXPECT_EQ(walk.Mode(), ViewMode::kFirstPage);
  ASSERT_TRUE(walk.Forward());
  EXPECT_EQ(walk.ShownPage(), 1);
  EXPECT_EQ(walk.Mode(), ViewMode::kLastPage);
  ASSERT_TRUE(walk.Back());
  EXPECT_EQ(walk.ShownPage(), 0);
}

TEST(PageRing, PermittedKeysPerMode) {
  using C = Command;
  using M = ViewMode;
  const C all[] = {C::kForward,    C::kBack,        C::kRestart,    C::kToEnd,
                   C::kSearch,     C::kFind,        C::kNextFile,   C::kPickList,
                   C::kQuit,       C::kDump,        C::kWidth,      C::kNewSpec,
                   C::kScrollLeft, C::kScrollRight, C::kScrollHome, C::kNone};
  struct Case {
    M mode;
    CommandSet permitted;
  };
  const CommandSet always{C::kNextFile, C::kPickList, C::kQuit, C::kDump, C::kWidth, C::kNewSpec};
  auto with = [&](std::initializer_list<C> extra) {
    CommandSet set = always;
    for (C c : extra) set.Add(c);
    return set;
  };
  const Case cases[] = {
      {M::kFirstPage, with({C::kForward, C::kRestart, C::kToEnd, C::kSearch, C::kFind})},
      {M::kMiddlePage, with({C::kForward, C::kBack, C::kRestart, C::kToEnd, C::kSearch, C::kFind})},
      {M::kLastPage, with({C::kBack, C::kRestart})},
      {M::kOnlyPage, always},
  };
  for (const Case& c : cases) {
    for (const bool rewrap : {true, false}) {
      const CommandSet got = PermittedKeys(c.mode, rewrap);
      for (C command : all) {
        const bool scroll =
            command == C::kScrollLeft || command == C::kScrollRight || command == C::kScrollHome;
        const bool expected = scroll ? !rewrap : c.permitted.Has(command);
        EXPECT_EQ(got.Has(command), expected) << "mode " << static_cast<int>(c.mode) << " command "
                                              << static_cast<int>(command) << " rewrap " << rewrap;
      }
    }
  }
}

TEST(PageRing, StatusTextPerMode) {
  EXPECT_EQ(StatusText(ViewMode::kFirstPage),
            "PgD, [End], [Home], N(ext), Q(uit), S(earch), F(ind)");
  EXPECT_EQ(StatusText(ViewMode::kMiddlePage),
            "PgD, [End], PgU, [Home], N(ext), Q(uit), S(earch), F(ind)");
  EXPECT_EQ(StatusText(ViewMode::kLastPage), "PgU, [Home], N(ext), Q(uit)");
}

}  // namespace
}  // namespace wp::quorvel
