// The index of page starts of the document being viewed: for every screen
// page rendered so far, where its text begins in the stream and the few
// renderer values its start needs, so that any page can be rendered again
// on demand. It grows as pages are rendered and is complete once the page
// on which the text ends has been rendered. It never holds page text: a
// few dozen bytes per page, and the text carried into a page from the line
// wrapped at the foot of the page before.
//
// Beside it, the view modes and commands of the viewing loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/render/renderer.h"

namespace wp::quorvel {

class PageIndex {
 public:
  // Forgets every page: a new document, or a new layout.
  void Clear();

  // Pages whose start is known (pages 0 to known() - 1).
  std::int64_t known() const { return static_cast<std::int64_t>(entries_.size()); }
  // The page on which the text ends has been rendered: known() is the
  // number of pages of the document.
  bool complete() const { return complete_; }

  // Records the start of page known() from a renderer standing between
  // pages, about to render it.
  void Record(const Renderer& renderer);
  // The page known() - 1 was the last.
  void MarkComplete() { complete_ = true; }

  // Sets `renderer` to the start of `page` (known) or, when that start
  // cannot be taken up again, of the nearest page before it that can;
  // returns that page, from which pages are rendered forward to reach
  // `page`. Nothing when the input failed.
  std::optional<std::int64_t> Resume(Renderer& renderer, std::int64_t page) const;

  // The stream offset at which `page` begins.
  std::uint64_t Offset(std::int64_t page) const;
  // The last known page beginning at or before stream offset `offset`.
  std::int64_t PageAtOffset(std::uint64_t offset) const;

  // Bytes the index takes for its pages.
  std::size_t MemoryUsed() const;

 private:
  // One page: 24 bytes. The renderer values of its start are kept once
  // for every run of pages that share them (most pages of a document do);
  // the note packet named last changes often and is kept with the page.
  struct Entry {
    std::uint64_t offset = 0;      // stream offset of the page's text
    std::uint32_t state = 0;       // in states_
    std::uint32_t carried_at = 0;  // in carried_ (UTF-8)
    std::uint32_t check = 0;       // of the first bytes to be read
    std::uint16_t carried_size = 0;
    std::uint16_t note_packet = 0;
  };
  // The first unread bytes as the window holds them: a start whose bytes
  // the renderer had rewritten in its window before the page began reads
  // differently from the stream and must be reached by rendering forward.
  static std::uint32_t Check(ByteSpan unread);

  std::deque<Entry> entries_;
  std::vector<Renderer::PageStart> states_;  // offsets unused
  std::string carried_;
  std::u32string carried_text_;  // reused by Record
  bool complete_ = false;
};

enum class ViewMode : std::uint8_t { kFirstPage, kMiddlePage, kLastPage, kOnlyPage };

// What a key asks of the viewing loop.
enum class Command : std::uint8_t {
  kNone,  // a key that means nothing: no mode permits it
  kForward,
  kBack,
  kLineDown,
  kLineUp,
  kRestart,
  kToEnd,
  kGoToPage,
  kSearch,
  kFind,
  kSearchForward,
  kSearchBackward,
  kRepeatSearch,
  kRepeatSearchReverse,
  kHelp,
  kNextFile,
  kPickList,
  kQuit,
  kDump,
  kWidth,
  kNewSpec,
  kScrollLeft,
  kScrollRight,
  kScrollHome,
  kHalfForward,
  kHalfBack,
  kPreviousFile,
  kToggleSections,
  kRepaint,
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
CommandSet PermittedCommands(ViewMode mode, bool rewrap);

}  // namespace wp::quorvel
