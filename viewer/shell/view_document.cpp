/*
 * Shows one document on a ViewSurface and handles keys until the reader leaves it or the input
 * fails. View starts the document, PageLoop turns keys into commands, Perform carries them out and
 * ShowPlace draws the result. The place shown is a page and a row in it; movement and search turn
 * it into a running line number, so one screen can hold parts of two pages. PageAt gives null both
 * at the end and on a failure, so callers ask Failed() to tell them apart. What must outlast the
 * document goes into the ViewerState.
 */
#include "viewer/shell/view_document.h"

#include <algorithm>

#include "formats/wp_unicode.h"
#include "runtime/file.h"
#include "runtime/file_sets.h"
#include "runtime/file_stream.h"
#include "runtime/terminal_text.h"
#include "viewer/render/summary_page.h"
#include "viewer/shell/document.h"
#include "viewer/shell/input_selection.h"
#include "viewer/shell/keys.h"
#include "viewer/shell/line_editor.h"
#include "viewer/shell/page_printer.h"
#include "viewer/shell/screen_dump.h"

namespace wp::quorvel {
namespace {

// Columns of a sideways scroll step, and the farthest first column.
constexpr int kScrollStep = 20;
constexpr int kMaxScroll = 30000;
constexpr std::size_t kStatusMax = 80;
// Rendered text pages kept at hand: the screen shows parts of two.
constexpr std::size_t kCachedPages = 4;
// The highest page number the go-to prompt takes.
constexpr int kMaxPageAsked = 9999999;
constexpr std::string_view kSummaryTitle = "SUMMARY for ";
constexpr std::string_view kFileTitle = "File: ";

constexpr std::string_view kHelpStatus = "arrows, PgUp, PgDn: scroll; q: back";
// Lines a notch of the mouse wheel moves.
constexpr int kWheelLines = 3;
// Characters of the text that marks a place over a new layout.
constexpr std::size_t kAnchorLength = 40;
constexpr std::string_view kHelpTitle = "Help";

// A document of a single page is at its end as well as at its start, so kOnlyPage counts here too.
bool IsLastMode(ViewMode mode) {
  return mode == ViewMode::kLastPage || mode == ViewMode::kOnlyPage;
}

}  // namespace

bool FileSpecPrompt(ViewSurface& surface, FileSystem& fs, std::string& spec, int row, int column) {
  std::string entry = spec;
  if (!ReadString(surface, PromptPlace{row, column, 60}, kFileSpecPrompt, entry, kSpecMax)) {
    return false;
  }
  // An entry of blanks alone counts as no entry. In both false cases `spec` keeps its old value,
  // because the prompt worked on a copy.
  if (entry.find_first_not_of(" \t") == std::string::npos) return false;
  const CheckedSpec checked = CheckFileSpec(fs, entry);
  // A spec that does not check out is kept as typed, so that the caller can name it in its
  // message.
  spec = checked.valid ? checked.mask : entry;
  return true;
}

bool WantsPickList(ViewSurface& surface) {
  surface.ClearStatus();
  // Only an outright no asks for the list; Esc gives false just as a yes does.
  return AskYesNo(surface, 1, 1, kViewAllQuestion, /*default_yes=*/true) == Answer::kNo;
}

Viewer::Viewer(ViewSurface& surface, FileSystem& fs, ViewerState& state)
    : surface_(surface),
      fs_(fs),
      state_(state),
      messages_(*this),
      renderer_(messages_),
      pages_(renderer_) {
  // The page buffers are still null here, so this call builds them whatever geometry_ holds.
  FitPages();
}

Viewer::~Viewer() {
  // The callback set by View captures this object and stays set between documents, so it has to be
  // taken back before the object is gone.
  surface_.SetRedraw(nullptr);
}

RenderSettings Viewer::Settings() const {
  RenderSettings settings =
      ScreenRenderSettings(geometry_, state_.settings, surface_.Resolve(kTextColours[kColourText]));
  // The surface can force ASCII rules on, but it does not turn off those the user asked for.
  if (surface_.AsciiOnly()) settings.ascii_rules = true;
  return settings;
}

void Viewer::FitPages() {
  const ScreenGeometry now = surface_.geometry();
  // At an unchanged size the buffers are kept. Otherwise pages_ loses its cached pages, which is
  // why LayOut calls this before it begins the text.
  if (view_ && now.rows == geometry_.rows && now.columns == geometry_.columns) return;
  // Settings() reads geometry_, so the new size must be stored before it is called.
  geometry_ = now;
  const RenderSettings settings = Settings();
  const auto make = [&] {
    return std::make_unique<ScreenPage>(settings.screen_rows, settings.page_width,
                                        settings.text_attribute);
  };
  pages_.Fit(settings.screen_rows, settings.page_width, settings.text_attribute, kCachedPages);
  summary_ = make();
  view_ = make();
}

ViewOutcome Viewer::ViewFile(const std::string& name) {
  OpenedDocumentFile opened = OpenDocumentFile(name);
  if (opened.status == OpenedDocumentFile::Status::kNotRegular) {
    // A named pipe or a device is passed by with its line.
    Message(OpenProblem(opened, name), true);
    return {};
  }
  if (opened.status != OpenedDocumentFile::Status::kOpened) return {};
  File& file = opened.file;
  const std::int64_t size = file.Size();
  if (size < 0) {
    ViewOutcome outcome;
    outcome.kind = ViewOutcome::Kind::kFailed;
    outcome.failure = IoFailure(name, file.last_error());
    return outcome;
  }
  // The renderer reads note and box packets again and again: the positioned
  // reader keeps the block read last.
  PositionedReader reader(file.fd());
  DocumentSource source(name, reader, 0, static_cast<std::uint64_t>(size), FileDate(file.fd()),
                        false);
  // The source, its reader and the file live in this call. View keeps only a pointer to the source
  // and clears it before it returns.
  return View(source);
}

ViewOutcome Viewer::ViewPiped(const PipedDocument& doc) {
  DocumentSource source(std::string(kPipedName), *doc.stream, doc.start, doc.stream_size, doc.date,
                        true);
  return View(source);
}

ViewOutcome Viewer::View(DocumentSource& source) {
  source_ = &source;
  surface_.SetRedraw([this] { Redraw(); });
  ViewOutcome outcome;
  // The least step forward, just past this document's signature. It stays in force when the
  // document cannot be started, so the offset still lies beyond the document's start.
  outcome.next_document_offset = source.document_start() + sizeof kSignature;
  if (!StartDocument(source, outcome)) {
    source_ = nullptr;
    return outcome;
  }
  const LoopEnd end = PageLoop(source, outcome);
  source_ = nullptr;
  switch (end) {
    case LoopEnd::kNextFile:
      if (source.piped()) {
        // The reader may leave from an early page, where the renderer knows little of what
        // follows. The offset gathered by pages_ while recording counts as well, and the furthest
        // one wins.
        outcome.next_document_offset =
            std::max({next_document_offset_, pages_.next_document_offset(),
                      source.NextDocumentOffset(renderer_, renderer_.EndReached())});
      }
      break;
    case LoopEnd::kQuit:
      outcome.kind = ViewOutcome::Kind::kQuit;
      break;
    case LoopEnd::kFailed:
      break;
  }
  return outcome;
}

// Resets what belongs to a single document, opens the source and lays it out. False means that
// there is nothing to page through: the outcome then tells a failure or a quit, and otherwise
// stays as View prepared it.
bool Viewer::StartDocument(DocumentSource& source, ViewOutcome& outcome) {
  top_ = 0;
  row_ = 0;
  hscroll_ = 1;
  marking_ = Marking::kNone;
  status_note_ = std::move(state_.note);
  // A string that was moved from may still hold text, so it is cleared; otherwise the note could
  // appear again with the next document.
  state_.note.clear();
  state_.previous_file = false;
  next_document_offset_ = 0;
  cut_reported_ = false;
  has_sections_ = false;
  anchor_ = {};

  const Result<DocumentSource::Opening> opening = source.Open();
  if (!opening.ok()) {
    outcome.kind = ViewOutcome::Kind::kFailed;
    outcome.failure = opening.failure();
    return false;
  }
  switch (*opening) {
    case DocumentSource::Opening::kReady:
      break;
    case DocumentSource::Opening::kNotDocument: {
      if (source.piped()) return false;
      // A binary file is named and passed by, as when printing.
      bool unreadable = false;
      if (!LooksLikeText(source.reader(), unreadable)) {
        Message(source.name() + std::string(kBinaryFile), true);
      } else {
        Message(source.name() + std::string(kNotWpDocument), true);
        if (surface_.Browse(source.name()) == BrowseOutcome::kQuit) {
          outcome.kind = ViewOutcome::Kind::kQuit;
          return false;
        }
      }
      // After browsing, the pick list of the last wildcard comes up again
      // when pick lists are on.
      state_.next_spec.clear();
      if (state_.settings.pick_lists && !state_.last_wildcard.empty()) {
        const PickResult picked = surface_.PickList(state_.last_wildcard);
        if (picked.status == PickStatus::kPicked) {
          state_.next_spec = picked.name;
          // Remembers which wildcard the picked name came from, beside the name itself.
          state_.picked_from = state_.last_wildcard;
        }
      }
      return false;
    }
    case DocumentSource::Opening::kRefused:
      Message(source.Problem(), true);
      return false;
  }
  // A file cut short before its text: its summary may still be shown.
  if (source.text_missing()) Message(source.Problem(), true);
  // Asking for page 0 here makes a document whose first page cannot be had fail before the loop
  // starts.
  if (!LayOut(source) || PageAt(0) == nullptr) {
    outcome.kind = ViewOutcome::Kind::kFailed;
    outcome.failure = failure();
    return false;
  }
  return true;
}

// The order matters. The renderer is configured before anything is rendered, the summary is
// rendered with that same renderer, and StartText comes last because it leaves the renderer at the
// start of the text, which pages_ counts as its page 0. Begin only resets the bookkeeping, so it
// can precede StartText.
bool Viewer::LayOut(DocumentSource& source) {
  FitPages();
  const RenderSettings settings = Settings();
  line_width_ = settings.line_width;
  renderer_.Configure(settings);
  pages_.Begin(source);
  failed_ = false;

  const SummaryPageLayout layout{settings.line_width, settings.text_rows, settings.text_attribute};
  const Result<bool> summary = source.SummaryPage(layout, renderer_, *summary_);
  if (!summary.ok()) return Fail(summary.failure());
  has_summary_ = *summary;
  if (const Status started = source.StartText(renderer_); !started.ok()) {
    return Fail(started.failure());
  }
  return true;
}

// ---------------------------------------------------------------- pages

bool Viewer::Fail(const Failure& failure) {
  failure_ = failure;
  failed_ = true;
  return false;
}

// Numbers below first_text() stand for the summary, the others for text pages counted from 0 after
// it. A text page belongs to a cache of kCachedPages slots, so the pointer must not be kept while
// further pages are asked for.
const ScreenPage* Viewer::PageAt(std::int64_t number) {
  if (number < 0) return nullptr;
  if (number < first_text()) return summary_.get();
  return pages_.At(number - first_text());
}

// Once the index is complete it gives the answer. Before that the following page is rendered to
// see whether it exists, and a failed read is not taken for the end. The summary is not regarded
// as the last page, even if no text follows.
bool Viewer::IsLast(std::int64_t number) {
  if (number < first_text()) return false;
  const std::int64_t t = number - first_text();
  if (pages_.index().complete() && t >= pages_.index().known() - 1) return true;
  return PageAt(number + 1) == nullptr && !Failed();
}

std::int64_t Viewer::LastPage() {
  // This renders all pages not yet known, so callers that may have far to go put up a message
  // first.
  return first_text() + pages_.Last();
}

// ---------------------------------------------------------------- places

long long Viewer::LineOf(Place p) const {
  return static_cast<long long>(p.page) * geometry_.text_rows() + p.row;
}

Viewer::Place Viewer::PlaceOfLine(long long line) const {
  const int rows = geometry_.text_rows();
  // Division in C++ rounds towards zero, so line -1 would otherwise give row -1.
  if (line < 0) return {};
  return {line / rows, static_cast<int>(line % rows)};
}

Viewer::Place Viewer::Lines(Place from, long long delta) {
  // Only the upper end is limited here; MoveTo deals with a line beyond the last page.
  return PlaceOfLine(std::max(0LL, LineOf(from) + delta));
}

// Brings `p` into the document and goes there. True means that the place really changed; false can
// mean a failure as well as no movement, so a caller that cares asks Failed().
bool Viewer::MoveTo(Place p) {
  if (p.page < 0) p = {};
  if (PageAt(p.page) == nullptr) {
    if (Failed()) return false;
    // A page beyond the end becomes the last page, shown from its first row.
    p = {LastPage(), 0};
  } else if (p.row > 0 && IsLast(p.page)) {
    // The last page stands at the top at most.
    p.row = 0;
  }
  if (p.page == top_ && p.row == row_) return false;
  top_ = p.page;
  row_ = p.row;
  return true;
}

ViewMode Viewer::ComputeMode() {
  const bool at_start = top_ == 0 && row_ == 0;
  // The row is tested first because IsLast may have to render another page, which is needless when
  // the screen does not start at a page's top.
  const bool at_end = row_ == 0 && IsLast(top_);
  if (at_start) return at_end ? ViewMode::kOnlyPage : ViewMode::kFirstPage;
  return at_end ? ViewMode::kLastPage : ViewMode::kMiddlePage;
}

// ---------------------------------------------------------------- showing

void Viewer::ComposeView() {
  const std::uint8_t text = surface_.Resolve(kTextColours[kColourText]);
  const std::uint8_t mark = surface_.Resolve(kFoundLineColours);
  ClearPage(*view_, text);
  const int rows = geometry_.text_rows();
  const long long first = LineOf(place());
  int out = 1;
  for (int i = 0; i < rows; ++i) {
    // The page can change in the middle of the screen: with 23 rows and row 20 at the top, three
    // rows come from the first page and twenty from the next.
    const Place p = PlaceOfLine(first + i);
    const ScreenPage* page = PageAt(p.page);
    if (page == nullptr) {
      // Rows below the end of the document stay as ClearPage left them, but still count, so that
      // later rows keep their position.
      ++out;
      continue;
    }
    const std::u32string_view line = ReadRow(*page, p.row + 1);
    CopyRow(*page, p.row + 1, *view_, out);
    // The marks go over the row just copied into view_, so they have to come after the copy. The
    // matching itself reads the row from its own page.
    switch (marking_) {
      case Marking::kNone:
        break;
      case Marking::kRows:
        if (searcher_.RowMatches(line, page->graphemes(), pattern_, ignore_case_)) {
          MarkCells(*view_, i + 1, 0, line.size(), mark);
        }
        break;
      case Marking::kMatches:
        for (const auto& [begin, end] : searcher_.Matches(line, page->graphemes(), pattern_)) {
          MarkCells(*view_, i + 1, begin, end, mark);
        }
        break;
    }
  }
}

std::string Viewer::TitleLabel() {
  if (top_ < first_text()) return {};
  const std::int64_t t = top_ - first_text();
  const PageIndex& index = pages_.index();
  std::string label = "P. " + std::to_string(t + 1);
  // The total is known only when the last page has been rendered; until then the position is given
  // as a percentage of the stream.
  if (index.complete()) {
    label += " of " + std::to_string(index.known());
  } else if (t < index.known()) {
    const std::uint64_t start = renderer_.source().text_start;
    // The end is kept at least one above the start, so that the division below cannot be by zero.
    const std::uint64_t end = std::max(source_->stream_size(), start + 1);
    const std::uint64_t at = std::clamp(index.Offset(t), start, end);
    // With text from 2000 to 10000 and a page starting at 4000 this gives 2000 * 100 / 8000, which
    // is 25%.
    label += ", " + std::to_string((at - start) * 100 / (end - start)) + "%";
  }
  // The document's own page numbers, where they differ.
  if (const ScreenPage* page = PageAt(top_)) {
    std::string numbers = FormatPageNumber(page->first_number());
    if (!(page->first_number() == page->last_number())) {
      numbers += "-" + FormatPageNumber(page->last_number());
    }
    if (!numbers.empty()) label += " (p. " + numbers + ")";
  }
  return label;
}

std::string Viewer::TitleText(std::string_view label) const {
  std::string title(top_ < first_text() ? kSummaryTitle : kFileTitle);
  // The file's own name first and whole where it fits; its folder after
  // it, shortened in the middle as far as the line has room.
  const std::string& name = source_->name();
  const std::size_t slash = name.rfind('/');
  const std::string_view base = slash == std::string::npos
                                    ? std::string_view(name)
                                    : std::string_view(name).substr(slash + 1);
  // In a window of 80 columns, a label of 9 and a title of 6 columns leave 80 - 9 - 2 - 6 = 63 for
  // the name.
  const int room = geometry_.columns - TextColumns(label) - 2 - TextColumns(title);
  title += ShortenMiddle(base, room);
  if (slash != std::string::npos) {
    constexpr std::string_view kIn = "  in ";
    // A base name of 9 columns would then leave 63 - 9 - 5 = 49 for the folder. A name that had to
    // be shortened leaves nothing, so the folder is dropped.
    const int left = room - TextColumns(base) - static_cast<int>(kIn.size());
    // A folder shortened below a few columns says nothing.
    if (left >= 8) {
      title += kIn;
      title += ShortenMiddle(std::string_view(name).substr(0, slash + 1), left);
    }
  }
  return title;
}

void Viewer::ShowPlace() {
  // This comes first because finding out whether the page is the last may render the one that
  // completes the index, and with it the answer of ends_inside_text().
  mode_ = ComputeMode();
  if (IsLastMode(mode_) && pages_.ends_inside_text() && !cut_reported_) {
    // Said once, on the status line and again after the run.
    cut_reported_ = true;
    status_note_ = EndsInsideText(source_->name());
    state_.problems.push_back(status_note_);
  }
  ComposeView();
  const std::string label = TitleLabel();
  surface_.ShowTitle(TitleText(label), label);
  surface_.ShowPage(*view_, hscroll_);
  // The page has covered the message, so Redraw must bring back the page from now on.
  message_shown_ = false;
  ShowStatusLine();
}

void Viewer::ShowStatusLine() {
  std::string text;
  // A note is shown once: its text is cleared below, and the next call gives the usual line.
  // note_shown_ remembers it until then, so that Esc closes the note instead of quitting.
  note_shown_ = !status_note_.empty();
  if (note_shown_) {
    text = status_note_;
    status_note_.clear();
  } else {
    if (state_.settings.pick_lists && !state_.last_wildcard.empty()) text = kPickListMarker;
    // The pick list marker takes its share first, and StatusLine gets only the columns that are
    // left.
    const int room =
        std::min(geometry_.columns, static_cast<int>(kStatusMax)) - static_cast<int>(text.size());
    text += StatusLine(mode_, has_sections_ || pages_.sections_met(), room);
  }
  if (text.size() > kStatusMax) text.resize(kStatusMax);
  surface_.ShowStatus(text);
}

void Viewer::Message(std::string_view text, bool pause) {
  message_shown_ = true;
  // The text is kept so that Redraw can put the same message back, then without a pause.
  message_.assign(text);
  surface_.ShowMessage(text, pause);
}

void Viewer::Redraw() {
  // The callback stays set between documents, when there is no source to name and no page to draw.
  if (source_ == nullptr) return;
  if (message_shown_) {
    surface_.ShowMessage(message_, false);
  } else {
    const std::string label = TitleLabel();
    surface_.ShowTitle(TitleText(label), label);
    ComposeView();
    surface_.ShowPage(*view_, hscroll_);
  }
  ShowStatusLine();
}

void Viewer::Scroll(Command command) {
  // Rewrapped lines are fitted to the window, so there is nothing to scroll to at the side.
  if (state_.settings.rewrap) return;
  switch (command) {
    case Command::kScrollLeft:
      // The first column goes from 1 to 21 to 41 and back; at 1 a step to the left does nothing
      // and draws nothing.
      if (hscroll_ <= kScrollStep) return;
      hscroll_ -= kScrollStep;
      break;
    case Command::kScrollRight:
      hscroll_ = std::min(hscroll_ + kScrollStep, kMaxScroll);
      break;
    case Command::kScrollHome:
      hscroll_ = 1;
      break;
    default:
      return;
  }
  // view_ still holds the whole width of the composed rows, so only the first column shown changes
  // and nothing is composed again.
  surface_.ShowPage(*view_, hscroll_);
  message_shown_ = false;
}

// Lays the text out anew and puts the reader back where they were. It tries the anchor text first,
// then the running line if the line width is the same, and last the page that holds the old stream
// offset. Whatever it needs from the old layout must be taken before LayOut, which forgets those
// pages and replaces geometry_ and line_width_.
bool Viewer::Relayout(DocumentSource& source, bool width_changed) {
  const int old_rows = geometry_.text_rows();
  const int old_width = line_width_;
  const bool on_summary = top_ < first_text();
  // The line is counted from the first text page, so the summary does not enter into it.
  const long long text_line =
      on_summary ? 0 : static_cast<long long>(top_ - first_text()) * old_rows + row_;
  // This is a reference into pages_: before LayOut it tells of the old layout, and after it of the
  // new one.
  const PageIndex& index = pages_.index();
  const std::uint64_t offset =
      on_summary || index.known() == 0
          ? 0
          : index.Offset(std::min<std::int64_t>(top_ - first_text(), index.known() - 1));
  // The beginning of the first line shown, to find it among lines of
  // another width.
  std::u32string first_text_line;
  if (const ScreenPage* page = on_summary ? nullptr : PageAt(top_)) {
    first_text_line = RowCodePoints(*page, row_ + 1);
    while (!first_text_line.empty() && first_text_line.back() == U' ') first_text_line.pop_back();
    // Only the first 12 code points are compared, because a narrower line may end sooner than the
    // old one did.
    first_text_line.resize(std::min<std::size_t>(first_text_line.size(), 12));
  }
  // While the reader stays where the last new layout put them, its anchor
  // holds: sizes tried one after another come back to the same line.
  Anchor anchor;
  if (!on_summary) {
    const bool kept = anchor_.valid && top_ == anchor_place_.page && row_ == anchor_place_.row;
    anchor = kept ? anchor_ : TakeAnchor();
    if (Failed()) return false;
  }
  // Cleared until the text has been found in the new layout, so that a failed attempt leaves no
  // anchor to rely on.
  anchor_ = {};
  // A new layout renders its pages anew: headers met so far stay known.
  has_sections_ = has_sections_ || pages_.sections_met();
  if (!LayOut(source)) return false;
  top_ = 0;
  row_ = 0;
  if (on_summary) return PageAt(0) != nullptr || !Failed();
  if (Place found; anchor.valid && FindAnchor(anchor, found)) {
    MoveTo(found);
    // The place is read back after MoveTo, which may have chosen another row, as it does on the
    // last page. The next call compares the reader's place with this one to see whether they
    // moved.
    anchor_ = anchor;
    anchor_place_ = place();
    return !Failed();
  }
  if (Failed()) return false;
  if (!width_changed && line_width_ == old_width) {
    // The same lines, on pages of another height.
    const Place p = PlaceOfLine(text_line);
    MoveTo({p.page + first_text(), p.row});
  } else {
    // Lines of another width: the page that holds where the first line
    // shown began.
    pages_.ReachOffset(offset);
    const std::int64_t page = first_text() + index.PageAtOffset(offset);
    // The top of that page is the fallback when no row begins with the remembered text or the
    // first line was blank.
    Place found{page, 0};
    // The row that now begins with what began the first line, on the page
    // of its start or the next.
    for (std::int64_t p = page; p <= page + 1 && !first_text_line.empty(); ++p) {
      const ScreenPage* rows = PageAt(p);
      if (rows == nullptr) break;
      bool seen = false;
      for (int r = 0; r < geometry_.text_rows() && !seen; ++r) {
        if (RowCodePoints(*rows, r + 1).substr(0, first_text_line.size()) == first_text_line) {
          found = {p, r};
          seen = true;
        }
      }
      if (seen) break;
    }
    MoveTo(found);
  }
  return !Failed();
}

namespace {

// The code points of a row that are not blanks.
void AppendWithoutBlanks(const std::u32string& row, std::u32string& out) {
  for (const char32_t c : row) {
    // Breaking lines elsewhere changes the blanks but not the other characters, so text stripped
    // of them can be compared across layouts.
    if (c != U' ' && c != 0) out.push_back(c);
  }
}

}  // namespace

// Takes the next kAnchorLength characters from the reader's row on, blanks left out, and counts
// how often the same text occurs before it. The count is needed because a repeated phrase would
// otherwise lead to its first occurrence. It reads from the first text page, so the pages before
// the reader may be rendered again.
Viewer::Anchor Viewer::TakeAnchor() {
  Anchor anchor;
  std::u32string text;
  std::size_t at = std::u32string::npos;
  const int rows = geometry_.text_rows();
  for (std::int64_t p = first_text();
       at == std::u32string::npos || text.size() < at + kAnchorLength; ++p) {
    const ScreenPage* page = PageAt(p);
    if (page == nullptr) break;
    for (int r = 0; r < rows; ++r) {
      // The length before the row is added is the position of the row's first character in the
      // joined text.
      if (p == top_ && r == row_) at = text.size();
      AppendWithoutBlanks(RowCodePoints(*page, r + 1), text);
    }
  }
  // If only blank rows follow the reader's place there is nothing to look for, and the anchor
  // stays invalid.
  if (Failed() || at == std::u32string::npos || at >= text.size()) return anchor;
  anchor.text = text.substr(at, kAnchorLength);
  // The anchor was cut from position `at`, so the search finds it there at the latest and the loop
  // ends. Moving on by one also counts occurrences that overlap, as FindAnchor does.
  for (std::size_t f = text.find(anchor.text); f < at; f = text.find(anchor.text, f + 1)) {
    ++anchor.occurrence;
  }
  anchor.valid = true;
  return anchor;
}

// Joins the pages of the new layout in the same way, one after another, until the right occurrence
// turns up. A document that ends first gives false, and so does a failure.
bool Viewer::FindAnchor(const Anchor& anchor, Place& found) {
  std::u32string text;
  // Where each row begins in `text`.
  struct RowStart {
    std::size_t at;
    Place place;
  };
  std::vector<RowStart> starts;
  int seen = 0;
  std::size_t from = 0;
  const int rows = geometry_.text_rows();
  for (std::int64_t p = first_text();; ++p) {
    const ScreenPage* page = PageAt(p);
    if (page == nullptr) return false;
    for (int r = 0; r < rows; ++r) {
      starts.push_back({text.size(), {p, r}});
      AppendWithoutBlanks(RowCodePoints(*page, r + 1), text);
    }
    for (std::size_t f = text.find(anchor.text, from); f != std::u32string::npos;
         f = text.find(anchor.text, f + 1)) {
      // The next search starts behind this occurrence, also after another page was added, so none
      // is counted twice.
      from = f + 1;
      if (seen++ < anchor.occurrence) continue;
      // The row that holds the anchor's first character.
      const auto row = std::upper_bound(
          starts.begin(), starts.end(), f,
          [](std::size_t value, const RowStart& start) { return value < start.at; });
      // The search gave the first row that starts after the anchor, so the one before it holds it.
      // A blank row shares its start with the next row: for starts 0, 12, 12, 30 and an anchor at
      // 12 this is the third row, the one with the text.
      found = std::prev(row)->place;
      return true;
    }
    // An anchor may run over the end of a page, so the last characters are searched again with the
    // next one. With 500 characters and an anchor of 40 the search resumes at 461.
    if (text.size() >= anchor.text.size())
      from = std::max(from, text.size() - anchor.text.size() + 1);
  }
}

// ---------------------------------------------------------------- the loop

Viewer::LoopEnd Viewer::PageLoop(DocumentSource& source, ViewOutcome& outcome) {
  const auto failed = [&] {
    outcome.kind = ViewOutcome::Kind::kFailed;
    outcome.failure = failure();
    return LoopEnd::kFailed;
  };
  for (;;) {
    // The size is compared on each pass, so a change made while a prompt or the help was open is
    // taken up here as well.
    const ScreenGeometry now = surface_.geometry();
    if (now.rows != geometry_.rows || now.columns != geometry_.columns) {
      if (!Relayout(source, false)) return failed();
    }
    ShowPlace();
    if (Failed()) return failed();

    // The command step.
    for (;;) {
      // Leaving this inner loop shows the place again, while continuing waits for another key with
      // the screen left as it is.
      Key key = surface_.ReadKey();
      if (key.code == KeyCode::kEscape) {
        // Esc closes a message and nothing more. Alone it quits; with a
        // key after it within the delay it is Alt and that key (Esc f is
        // Alt-F), however slowly the two were typed.
        if (note_shown_ || message_shown_) break;
        const Key next = surface_.ReadKeyWithin(EscapeDelay());
        if (next.code == KeyCode::kNone) {
          key = CodeKey(KeyCode::kEscape);
        } else if (next.IsLetter('F')) {
          key = CodeKey(KeyCode::kAltF);
        } else if (next.code == KeyCode::kEscape || next.code == KeyCode::kEndOfInput ||
                   next.code == KeyCode::kResize) {
          key = next;
        } else {
          // Another Alt combination means nothing here.
          surface_.Beep();
          continue;
        }
      }
      if (key.code == KeyCode::kResize) {
        const ScreenGeometry size = surface_.geometry();
        // A resize that ends at the same size needs no new layout and no drawing.
        if (size.rows != geometry_.rows || size.columns != geometry_.columns) break;
        continue;
      }
      if (key.code == KeyCode::kNone) continue;
      if (key.code == KeyCode::kWheelDown || key.code == KeyCode::kWheelUp) {
        // The wheel moves where it can and never beeps.
        const Place before = place();
        MoveLines(key.code == KeyCode::kWheelDown ? kWheelLines : -kWheelLines);
        if (place().page != before.page || place().row != before.row) break;
        continue;
      }
      Command command = CommandForKey(key);
      if (command == Command::kRepeatSearch && marking_ == Marking::kNone) {
        status_note_ = kNoPreviousSearch;
        ShowStatusLine();
        continue;
      }
      // This comes before the permission test, so that the test is put to the command that will
      // really run. Without marked matches, the key for the reverse search means the next file.
      if (command == Command::kRepeatSearchReverse && marking_ != Marking::kMatches) {
        command = Command::kNextFile;
      }
      if (!PermittedCommands(mode_, state_.settings.rewrap).Has(command)) {
        surface_.Beep();
        continue;
      }
      // The change to the pick list comes after the test: what had to be permitted was the next
      // file.
      if (command == Command::kNextFile && state_.settings.pick_lists &&
          !state_.last_wildcard.empty()) {
        command = Command::kPickList;
      }
      LoopEnd end = LoopEnd::kNextFile;
      const Step step = Perform(command, source, end);
      // A failure is looked for before the step is used, because commands return an ordinary step
      // even when the input failed under them.
      if (Failed()) return failed();
      if (step == Step::kEndLoop) return end;
      if (step == Step::kShow) break;
    }
  }
}

// Carries out one command. kShow asks the loop to draw the place again, kNextKey leaves the screen
// alone, and kEndLoop leaves the document with the reason in `end`, which is set only in that
// case.
Viewer::Step Viewer::Perform(Command command, DocumentSource& source, LoopEnd& end) {
  switch (command) {
    case Command::kForward:
      // A page step keeps the row, so the screen moves by exactly one page height; MoveTo limits
      // it at the end.
      MoveTo({top_ + 1, row_});
      return Step::kShow;
    case Command::kBack:
      MoveTo(top_ > 0 ? Place{top_ - 1, row_} : Place{});
      return Step::kShow;
    case Command::kLineDown:
      MoveTo(Lines(place(), 1));
      return Step::kShow;
    case Command::kLineUp:
      MoveTo(Lines(place(), -1));
      return Step::kShow;
    case Command::kHalfForward:
      // In a window of one text row the half would be 0 and the key would do nothing, hence the
      // minimum of 1.
      MoveLines(std::max(1, geometry_.text_rows() / 2));
      return Step::kShow;
    case Command::kHalfBack:
      MoveLines(-std::max(1, geometry_.text_rows() / 2));
      return Step::kShow;
    case Command::kRepaint:
      return Step::kShow;
    case Command::kToggleSections:
      // The setting is changed first because the new layout reads it. If that layout fails, the
      // loop sees it through Failed().
      state_.settings.show_sections = !state_.settings.show_sections;
      if (!Relayout(source, true)) return Step::kShow;
      status_note_ = state_.settings.show_sections ? kSectionsShown : kSectionsHidden;
      return Step::kShow;
    case Command::kPreviousFile:
      // Both directions end the loop as kNextFile; this flag alone tells the previous file from
      // the next.
      state_.previous_file = true;
      end = LoopEnd::kNextFile;
      return Step::kEndLoop;
    case Command::kRestart:
      MoveTo({});
      return Step::kShow;
    case Command::kToEnd:
      // Finding the last page renders everything not yet known, so the message is up before that
      // begins.
      if (!pages_.index().complete()) Message(kRepositioning, false);
      MoveTo({LastPage(), 0});
      return Step::kShow;
    case Command::kGoToPage:
      return GoToPage(source, end);
    case Command::kQuit:
      end = LoopEnd::kQuit;
      return Step::kEndLoop;
    case Command::kDump: {
      // A dump that fails says why and the reader stays. After a failed
      // open its message stays in the text window until a page is shown; a
      // failed write keeps its message on the status line until the next key.
      const DumpResult dumped = DumpScreen(surface_, fs_, state_.dump_name, *view_);
      if (dumped.status == DumpResult::Status::kWritten) {
        const int room = std::min(geometry_.columns, static_cast<int>(kStatusMax)) -
                         static_cast<int>(kScreenWritten.size());
        status_note_ = std::string(kScreenWritten) +
                       EscapeForTerminal(ShortenMiddle(state_.dump_name, std::max(room, 8)));
      }
      if (dumped.status != DumpResult::Status::kWriteFailed) ShowStatusLine();
      // A failed write says so on the status line until the next key.
      if (dumped.status == DumpResult::Status::kWriteFailed) note_shown_ = true;
      return Step::kNextKey;
    }
    case Command::kSearch:
    case Command::kFind:
      return StartSearch(command == Command::kFind);
    case Command::kSearchForward:
    case Command::kSearchBackward:
      return LessSearch(true, command == Command::kSearchForward);
    case Command::kRepeatSearch:
      // After S or F: on from the line below the screen.
      if (marking_ == Marking::kRows) {
        return ContinueSearch(LineOf(place()) + geometry_.text_rows());
      }
      return LessSearch(false, forward_);
    case Command::kRepeatSearchReverse:
      return LessSearch(false, !forward_);
    case Command::kHelp:
      ShowHelp();
      return Step::kShow;
    case Command::kNextFile:
      end = LoopEnd::kNextFile;
      return Step::kEndLoop;
    case Command::kPickList:
      // Piped input has no files to choose from, so the list is refused.
      if (state_.last_wildcard.empty() || source.piped()) {
        surface_.Beep();
        return Step::kNextKey;
      }
      if (PickInto(state_.last_wildcard)) {
        end = LoopEnd::kNextFile;
        return Step::kEndLoop;
      }
      return Step::kNextKey;
    case Command::kWidth:
      return Width(source);
    case Command::kScrollLeft:
    case Command::kScrollRight:
    case Command::kScrollHome:
      Scroll(command);
      return Step::kNextKey;
    case Command::kNewSpec:
      if (source.piped()) {
        surface_.Beep();
        return Step::kNextKey;
      }
      if (NewSpec()) {
        end = LoopEnd::kNextFile;
        return Step::kEndLoop;
      }
      return Step::kShow;
    case Command::kNone:
      break;
  }
  return Step::kNextKey;
}

// ---------------------------------------------------------------- search

Viewer::Step Viewer::StartSearch(bool ignore_case) {
  if (!EnterSearchText(surface_, state_.search_text) || state_.search_text.empty()) {
    ShowStatusLine();
    return Step::kNextKey;
  }
  ignore_case_ = ignore_case;
  // The pattern is folded once here; the searcher folds each row in the same way when it is
  // tested.
  pattern_ = MakeSearchPattern(DecodeUtf8(state_.search_text), ignore_case);
  // The marking is set before the search, because ContinueSearch composes the page it stops at and
  // the matching rows must show there.
  marking_ = Marking::kRows;
  return ContinueSearch(LineOf(place()));
}

// The first line from `from_line` on that holds the pattern, page by page:
// a match on the screen is shown where it is, one further on brings its
// page to the top; then the question whether to go on.
std::optional<long long> Viewer::FindLine(long long from, bool forward, const RowTest& test) {
  const int rows = geometry_.text_rows();
  // The first (last) row of page `page` from row `row` on (back) that
  // passes the test.
  const auto scan = [&](std::int64_t page, int row) -> std::optional<long long> {
    const ScreenPage* shown = PageAt(page);
    if (shown == nullptr) return std::nullopt;
    // The bounds on both sides let one loop serve both directions.
    for (int r = row; r >= 0 && r < rows; r += forward ? 1 : -1) {
      if (test(ReadRow(*shown, r + 1), shown->graphemes())) return LineOf({page, r});
    }
    return std::nullopt;
  };
  // A search backwards from the very first line arrives here with -1 and has nowhere to look.
  if (from < 0) return std::nullopt;
  const Place p = PlaceOfLine(from);
  // The rest of the starting page is tested row by row, since the search may begin in the middle
  // of it.
  if (const auto found = scan(p.page, p.row)) return found;
  // The pages after (before) it are read without being laid out; the page
  // found is then shown and its row looked for.
  std::int64_t next = forward ? std::max<std::int64_t>(p.page + 1, first_text()) : p.page - 1;
  while (next >= first_text()) {
    if (forward && next - top_ <= 1) {
      // The page after the one on top, shown in part already.
      if (PageAt(next) == nullptr) break;
      if (const auto found = scan(next, 0)) return found;
      ++next;
      continue;
    }
    // The message is put up once, and only when the search leaves the pages in view.
    if (forward && !message_shown_) Message(kLooking, false);
    const std::optional<std::int64_t> page = pages_.Find(test, next - first_text(), forward);
    if (!page || Failed()) break;
    const std::int64_t number = *page + first_text();
    if (const auto found = scan(number, forward ? 0 : rows - 1)) return found;
    // If no row of the page as laid out passes the test, the search goes on behind it, so it
    // cannot return to the same page for ever.
    next = forward ? number + 1 : number - 1;
  }
  // Back to the summary page.
  if (!forward && !Failed() && has_summary_ && p.page > 0) return scan(0, rows - 1);
  return std::nullopt;
}

Viewer::Step Viewer::ContinueSearch(long long from_line) {
  const int rows = geometry_.text_rows();
  Place start = place();
  for (;;) {
    const std::optional<long long> found =
        FindLine(from_line, true, [this](std::u32string_view row, const Graphemes& graphemes) {
          return searcher_.RowMatches(row, graphemes, pattern_, ignore_case_);
        });
    if (Failed()) return Step::kShow;
    if (!found) {
      top_ = start.page;
      row_ = start.row;
      status_note_ = kNotFound;
      return Step::kShow;
    }
    const long long first = LineOf(place());
    // A match already on the screen leaves the page where it is.
    if (*found >= first + rows) MoveTo({PlaceOfLine(*found).page, 0});
    // This draws the place much as ShowPlace does, but without the status line, which the question
    // is about to use.
    mode_ = ComputeMode();
    ComposeView();
    const std::string label = TitleLabel();
    surface_.ShowTitle(TitleText(label), label);
    surface_.ShowPage(*view_, hscroll_);
    message_shown_ = false;
    // The question is asked on the last page too, so that the reader sees the match, but even a
    // yes ends the search there.
    if (!ContinueLooking(surface_, [this](Command c) { Scroll(c); }) || IsLastMode(mode_)) {
      return Step::kShow;
    }
    start = place();
    from_line = LineOf({PlaceOfLine(*found).page + 1, 0});
  }
}

Viewer::Step Viewer::LessSearch(bool ask, bool forward) {
  if (ask) {
    surface_.ClearStatus();
    // The prompt starts empty, as in less: Enter on nothing ends the
    // search, so that N is the next file again.
    std::string text;
    // The field is narrowed to fit a small window, but keeps at least one column.
    const int field = std::clamp(geometry_.columns - 2, 1, 60);
    if (!ReadString(surface_, PromptPlace{1, 1, field}, forward ? "/" : "?", text,
                    kSearchTextMax)) {
      ShowStatusLine();
      return Step::kNextKey;
    }
    if (text.empty()) {
      // An empty pattern ends the search: n and N are N(ext) again.
      marking_ = Marking::kNone;
      return Step::kShow;
    }
    state_.search_text = text;
    forward_ = forward;
    ignore_case_ = true;
    pattern_ = MakeSearchPattern(DecodeUtf8(text), true);
    marking_ = Marking::kMatches;
  }
  const long long first = LineOf(place());
  // A new search forward begins at the first line shown; every other one
  // beside it.
  const long long from = ask && forward ? first : (forward ? first + 1 : first - 1);
  const std::optional<long long> found =
      FindLine(from, forward, [this](std::u32string_view row, const Graphemes& graphemes) {
        return searcher_.Contains(row, graphemes, pattern_);
      });
  if (Failed()) return Step::kShow;
  if (!found) {
    status_note_ = kPatternNotFound;
    return Step::kShow;
  }
  // The line found becomes the top line, except on the last page, which MoveTo shows from its
  // first row.
  MoveTo(PlaceOfLine(*found));
  return Step::kShow;
}

Viewer::Step Viewer::GoToPage(DocumentSource& source, LoopEnd& end) {
  surface_.ClearStatus();
  std::string entry;
  if (!ReadString(surface_, PromptPlace{1, 1, 12}, kGoToPagePrompt, entry, 40)) {
    ShowStatusLine();
    return Step::kNextKey;
  }
  const ColonCommand colon = ParseColon(entry);
  switch (colon.kind) {
    case ColonCommand::Kind::kNothing:
      ShowStatusLine();
      return Step::kNextKey;
    case ColonCommand::Kind::kBad:
      status_note_ = std::string(kBadPage) + EscapeForTerminal(entry);
      return Step::kShow;
    case ColonCommand::Kind::kNextFile:
      // The colon commands go through Perform, so they end the loop in the same way as the keys
      // do.
      return Perform(state_.settings.pick_lists && !state_.last_wildcard.empty()
                         ? Command::kPickList
                         : Command::kNextFile,
                     source, end);
    case ColonCommand::Kind::kPreviousFile:
      if (source.piped()) {
        status_note_ = kNoPreviousFile;
        return Step::kShow;
      }
      return Perform(Command::kPreviousFile, source, end);
    case ColonCommand::Kind::kQuit:
      return Perform(Command::kQuit, source, end);
    case ColonCommand::Kind::kPercent: {
      if (!pages_.index().complete()) Message(kRepositioning, false);
      const std::int64_t last = LastPage();
      if (Failed()) return Step::kShow;
      const long long lines = LineOf({last, 0}) + geometry_.text_rows();
      MoveTo(PlaceOfLine(lines * colon.number / 100));
      return Step::kShow;
    }
    case ColonCommand::Kind::kPrintedPage: {
      const std::optional<std::int64_t> page = PrintedPage(colon.label);
      if (!page) {
        // No page is found after a failure either, and then the note would be untrue.
        if (!Failed()) status_note_ = std::string(kNoPrintedPage) + colon.label;
        return Step::kShow;
      }
      MoveTo({*page, 0});
      return Step::kShow;
    }
    case ColonCommand::Kind::kScreenPage:
      break;
  }
  const long long value = std::min<long long>(colon.number, kMaxPageAsked);
  // Page 0 is the very start of the document, the summary where there is one; page 1 is the first
  // page of text.
  if (value == 0) {
    MoveTo({});
    return Step::kShow;
  }
  const PageIndex& index = pages_.index();
  if (!index.complete() && value - 1 >= index.known()) Message(kRepositioning, false);
  MoveTo({first_text() + static_cast<std::int64_t>(value) - 1, 0});
  // MoveTo stopped at an earlier page, for which it had to reach the end, so the index now holds
  // the true number of pages.
  if (top_ - first_text() + 1 < value) {
    status_note_ = "The document has " + std::to_string(index.known()) + " pages";
  }
  return Step::kShow;
}

std::optional<std::int64_t> Viewer::PrintedPage(const std::string& label) {
  bool told = false;
  for (std::int64_t p = first_text();; ++p) {
    const PageIndex& index = pages_.index();
    // The message is held back until the search comes to a page not yet rendered, and is then
    // shown just once.
    if (!told && !index.complete() && p - first_text() >= index.known()) {
      Message(kRepositioning, false);
      told = true;
    }
    const ScreenPage* page = PageAt(p);
    if (page == nullptr) return std::nullopt;
    if (LabelHoldsPage(page->label(), label)) return p;
  }
}

void Viewer::MoveLines(long long delta) {
  MoveTo(Lines(place(), delta));
}

void Viewer::ShowHelp() {
  // The window's height is read once. A resize while the help is open is taken up by PageLoop
  // after it closes.
  const int rows = geometry_.text_rows();
  const std::vector<std::string> lines = HelpLines(geometry_.columns);
  const int count = static_cast<int>(lines.size());
  ScreenPage page(std::max(count, rows), geometry_.columns,
                  surface_.Resolve(kTextColours[kColourText]));
  int row = 1;
  for (const std::string& line : lines) WriteRow(page, DecodeUtf8(line), row);
  int first = 0;
  // With 40 lines in 23 rows the help can start at row 17 at most; if all lines fit it stays at 0.
  const int last_first = std::max(0, count - rows);
  for (;;) {
    surface_.ShowTitle(kHelpTitle, {});
    // The rows from `first` on, copied into a page the window's height.
    ScreenPage shown(rows + 2, geometry_.columns, surface_.Resolve(kTextColours[kColourText]));
    int out = 1;
    for (int r = 0; r < rows && first + r < page.rows(); ++r) {
      WriteRow(shown, ReadRow(page, first + r + 1), out);
    }
    surface_.ShowPage(shown, 1);
    surface_.ShowStatus(kHelpStatus);
    const Key key = surface_.ReadKey();
    switch (key.code) {
      case KeyCode::kEscape:
      case KeyCode::kEndOfInput:
      case KeyCode::kF7:
        return;
      case KeyCode::kDown:
        first = std::min(first + 1, last_first);
        break;
      case KeyCode::kUp:
        first = std::max(first - 1, 0);
        break;
      case KeyCode::kPageDown:
        first = std::min(first + rows, last_first);
        break;
      case KeyCode::kPageUp:
        first = std::max(first - rows, 0);
        break;
      case KeyCode::kWheelDown:
        first = std::min(first + kWheelLines, last_first);
        break;
      case KeyCode::kWheelUp:
        first = std::max(first - kWheelLines, 0);
        break;
      case KeyCode::kHome:
        first = 0;
        break;
      case KeyCode::kEnd:
        first = last_first;
        break;
      case KeyCode::kChar:
        if (key.IsLetter('q') || key.IsLetter('h')) return;
        if (key.ch == U'j' || key.ch == U'e') first = std::min(first + 1, last_first);
        if (key.ch == U'k' || key.ch == U'y') first = std::max(first - 1, 0);
        if (key.ch == U' ' || key.ch == U'f') first = std::min(first + rows, last_first);
        // The letter keys are held to the same limits as the arrow and paging keys.
        if (key.ch == U'b') first = std::max(first - rows, 0);
        break;
      default:
        break;
    }
  }
}

// ---------------------------------------------------------------- the rest

bool Viewer::PickInto(const std::string& spec) {
  const PickResult picked = surface_.PickList(spec);
  switch (picked.status) {
    case PickStatus::kPicked:
      state_.next_spec = picked.name;
      // The spec is kept with the choice, so that the list it was made from is still known.
      state_.picked_from = spec;
      return true;
    case PickStatus::kEscaped:
      // The list was drawn over the page.
      Redraw();
      return false;
    case PickStatus::kFailed:
      Message(kUnableToPick, true);
      ShowStatusLine();
      return false;
  }
  return false;
}

Viewer::Step Viewer::Width(DocumentSource& source) {
  surface_.ClearStatus();
  if (!state_.settings.rewrap) {
    surface_.Beep();
    surface_.WriteStatus(kWidthWarning, surface_.Resolve(kStatusColours));
    surface_.Pause(kMessagePause);
    // The key that ends the warning is read and dropped here, so it does not run as a command.
    surface_.ReadKey();
    ShowStatusLine();
    return Step::kNextKey;
  }
  const int max_width = geometry_.columns;
  const std::string prompt =
      "Enter line width in characters (10-" + std::to_string(max_width) + ") :";
  int value = line_width_;
  for (;;) {
    // The prompt takes numbers up to 999, wider than what is allowed, so that a wrong width gets
    // the message below with its limits.
    if (!ReadInteger(surface_, PromptPlace{1, 1, 2}, prompt, value, 0, 999)) {
      ShowStatusLine();
      return Step::kNextKey;
    }
    if (value >= kMinLineWidth && value <= max_width) break;
    surface_.ClearStatus();
    surface_.Beep();
    surface_.WriteStatus("The width must be from 10 to " + std::to_string(max_width),
                         surface_.Resolve(kStatusColours));
    surface_.Pause(kMessagePause);
    surface_.ClearStatus();
  }
  // The same width would give the same lines, so the document is not laid out again.
  if (value == line_width_) {
    ShowStatusLine();
    return Step::kNextKey;
  }
  state_.settings.line_width = static_cast<std::int16_t>(value);
  // A failure to lay the document out again ends the loop as failed.
  Relayout(source, true);
  return Step::kShow;
}

bool Viewer::NewSpec() {
  state_.next_spec.clear();
  surface_.ClearStatus();
  // The entry is kept in alt_spec, so it is offered again next time even if it led nowhere.
  if (!FileSpecPrompt(surface_, fs_, state_.alt_spec, 1, 1)) return false;
  const CheckedSpec checked = CheckFileSpec(fs_, state_.alt_spec);
  const bool wildcard = HasWildcard(state_.alt_spec);
  // A name that leads nowhere is said so, and the reader stays.
  if (!checked.valid && wildcard) {
    status_note_ = std::string(kBadSpec) + state_.alt_spec;
    return false;
  }
  // A spec can be well formed and still match no file; this is found out before the reader leaves
  // the document.
  if (!checked.valid || MatchingFiles(fs_, checked).empty()) {
    status_note_ = state_.alt_spec + std::string(wildcard ? kNoMatchingFile : kNoSuchFile);
    return false;
  }
  if (wildcard && WantsPickList(surface_)) {
    if (!PickInto(state_.alt_spec)) return false;
    // The remembered wildcard changes only after a file was picked, so escaping from the list
    // keeps the former one.
    state_.last_wildcard = state_.alt_spec;
    return true;
  }
  // Without the list the spec itself is handed on, either a single name or a wildcard for all its
  // files.
  state_.next_spec = state_.alt_spec;
  return true;
}

}  // namespace wp::quorvel
