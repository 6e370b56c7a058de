// The ring of rendered screen pages: which slot the user sees, which slot
// the next page is rendered into, how far back the user can go, and the
// view modes and commands that follow from it. Pure bookkeeping over slot
// numbers; the pages themselves live beside it in the viewer.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace wp::quorvel {

inline constexpr int kMinPageCount = 2;
inline constexpr int kMaxPageCount = 10;

// Slots are numbered 1 to page_count; 0 stands for "none yet".
struct PageRing {
  int page_count = 0;
  // next[0] is 1: the slot after none is slot 1.
  std::array<std::uint8_t, kMaxPageCount + 1> next{};
  std::array<std::uint8_t, kMaxPageCount + 1> prev{};

  std::uint8_t oldest = 0;  // oldest slot the user can still go back to
  std::uint8_t newest = 0;  // newest slot shown in forward order
  std::uint8_t ahead = 0;   // slot the next page is (or has been) rendered into
  std::uint8_t shown = 0;   // slot on the screen
  int target = 0;           // slot to show next
  bool wrapped = false;     // every slot has been used once
  // True until the page on which the text ends has been taken for showing.
  bool more_to_render = true;
  bool going_back = false;     // the user moves among pages already held
  bool end_reached = false;    // the text ended on the page rendered last
  bool summary_first = false;  // the summary page went into slot 1
  int hscroll = 1;             // first page column shown, at least 1
};

// Links the slots into one circle 1 -> 2 -> ... -> page_count -> 1.
// `page_count` is kept within 2..10.
void BuildRing(PageRing& ring, int page_count);

// The per-document reset: no page held, nothing rendered yet.
void ResetRing(PageRing& ring);

// Moves newest and ahead (and, once wrapped, oldest) one slot forward.
void AdvanceRing(PageRing& ring);

enum class ViewMode : std::uint8_t { kFirstPage, kMiddlePage, kLastPage, kOnlyPage };

ViewMode ComputeMode(const PageRing& ring);

// The forward key while going back: back at the newest page, going back
// ends; otherwise the target is the slot after the one shown.
void StepForward(PageRing& ring);

// One page back: the slot before the one shown becomes the target.
void GoBack(PageRing& ring);

// The page loop's move onto the slot to show next: going forward, the page
// rendered ahead (or, when the first render already ended the text, slot
// 1), with the ring advanced onto it; going back, the target.
void TakeNextPage(PageRing& ring);

// After showing, the page loop renders the next page into `ahead` while the
// user reads: not once the text has ended, nor while going back.
inline bool ShouldRenderAhead(const PageRing& ring) {
  return !ring.end_reached && !ring.going_back;
}

// What a key asks of the viewing loop.
enum class Command : std::uint8_t {
  kNone,  // a key that means nothing: no mode permits it
  kForward,
  kBack,
  kRestart,
  kToEnd,
  kSearch,
  kFind,
  kNextFile,
  kPickList,
  kQuit,
  kDump,
  kWidth,
  kNewSpec,
  kScrollLeft,
  kScrollRight,
  kScrollHome,
};

// A set of commands, one bit each.
class CommandSet {
 public:
  constexpr CommandSet() = default;
  constexpr CommandSet(std::initializer_list<Command> commands) {
    for (Command c : commands) Add(c);
  }
  constexpr void Add(Command c) { bits_ |= Bit(c); }
  constexpr bool Has(Command c) const { return (bits_ & Bit(c)) != 0; }
  constexpr bool operator==(const CommandSet&) const = default;

 private:
  static constexpr std::uint32_t Bit(Command c) { return 1u << static_cast<unsigned>(c); }
  std::uint32_t bits_ = 0;
};

// The commands permitted in `mode`; the sideways scrolls join every mode
// when lines are kept as stored (`rewrap` off). kNone is never permitted.
CommandSet PermittedKeys(ViewMode mode, bool rewrap);

// The status line of a mode.
std::string_view StatusText(ViewMode mode);

}  // namespace wp::quorvel
