#include "viewer/shell/view_document.h"

#include <algorithm>

#include "formats/wp_unicode.h"
#include "runtime/file.h"
#include "runtime/file_sets.h"
#include "runtime/file_stream.h"
#include "viewer/render/summary_page.h"
#include "viewer/shell/document.h"
#include "viewer/shell/input_selection.h"
#include "viewer/shell/line_editor.h"
#include "viewer/shell/screen_dump.h"

namespace wp::quorvel {
namespace {

// Pages rendered in a row without the reading position moving before the
// document is taken to have ended.
constexpr int kMaxPagesWithoutProgress = 10000;
// Columns of a sideways scroll step, and the farthest first column.
constexpr int kScrollStep = 20;
constexpr int kMaxScroll = 30000;
constexpr std::size_t kStatusMax = 80;

bool IsLastMode(ViewMode mode) {
  return mode == ViewMode::kLastPage || mode == ViewMode::kOnlyPage;
}

}  // namespace

Command CommandForKey(const Key& key) {
  struct CharCommand {
    char32_t ch;
    Command command;
  };
  static constexpr CharCommand kChars[] = {
      {U' ', Command::kForward},  {U'b', Command::kBack}, {U'n', Command::kNextFile},
      {U'p', Command::kPickList}, {U'q', Command::kQuit}, {U'd', Command::kDump},
      {U's', Command::kSearch},   {U'f', Command::kFind}, {U'w', Command::kWidth},
  };
  struct CodeCommand {
    KeyCode code;
    Command command;
  };
  static constexpr CodeCommand kCodes[] = {
      {KeyCode::kEnter, Command::kForward},
      {KeyCode::kPageDown, Command::kForward},
      {KeyCode::kPageUp, Command::kBack},
      {KeyCode::kEscape, Command::kQuit},
      {KeyCode::kF7, Command::kQuit},
      {KeyCode::kEndOfInput, Command::kQuit},
      {KeyCode::kAltF, Command::kNewSpec},
      {KeyCode::kF5, Command::kPickList},
      {KeyCode::kHome, Command::kRestart},
      {KeyCode::kEnd, Command::kToEnd},
      {KeyCode::kLeft, Command::kScrollLeft},
      {KeyCode::kRight, Command::kScrollRight},
      {KeyCode::kCtrlLeft, Command::kScrollHome},
  };
  if (key.code == KeyCode::kChar) {
    const char32_t folded = FoldCase(key.ch);
    for (const CharCommand& c : kChars) {
      if (c.ch == folded) return c.command;
    }
    return Command::kNone;
  }
  for (const CodeCommand& c : kCodes) {
    if (c.code == key.code) return c.command;
  }
  return Command::kNone;
}

bool FileSpecPrompt(ViewSurface& surface, FileSystem& fs, std::string& spec, int row, int column) {
  std::string entry = spec;
  if (!ReadString(surface, PromptPlace{row, column, 60}, kFileSpecPrompt, entry, kSpecMax)) {
    return false;
  }
  if (entry.find_first_not_of(" \t") == std::string::npos) return false;
  const CheckedSpec checked = CheckFileSpec(fs, entry);
  spec = checked.valid ? checked.mask : entry;
  return true;
}

bool ViewAllQuestion(ViewSurface& surface) {
  surface.ClearStatus();
  return AskYesNo(surface, 1, 1, kViewAllQuestion, /*default_yes=*/true) == Answer::kNo;
}

// The document being viewed and how to reach its bytes.
struct Viewer::Source {
  std::string name;  // as the titles show it
  ByteReader* reader = nullptr;
  std::uint64_t document_start = 0;  // stream offset of the document
  std::uint64_t size = 0;            // bytes the reader holds from offset 0
  SummaryDate date;
  bool piped = false;
  PreparedDocument doc;
};

Viewer::Viewer(ViewSurface& surface, FileSystem& fs, ViewerState& state)
    : surface_(surface), fs_(fs), state_(state), messages_(*this), renderer_(messages_) {
  FitPages();
  BuildRing(ring_, kMaxPageCount);
}

Viewer::~Viewer() {
  surface_.SetRedraw(nullptr);
}

void Viewer::FitPages() {
  const ScreenGeometry now = surface_.geometry();
  if (!pages_.empty() && now.rows == geometry_.rows && now.columns == geometry_.columns) return;
  // The pages are made once, and again only when the terminal has changed
  // its size since.
  geometry_ = now;
  const RenderSettings settings = MakeRenderSettings(geometry_.rows, geometry_.columns,
                                                     state_.settings.rewrap, kDefaultLineWidth);
  pages_.clear();
  pages_.push_back(nullptr);
  for (int i = 1; i <= kMaxPageCount; ++i) {
    pages_.push_back(std::make_unique<ScreenPage>(settings.screen_rows, settings.page_width,
                                                  surface_.Resolve(kTextColours[kColourText])));
  }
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
    outcome.kind = ViewOutcome::Kind::kIoError;
    outcome.name = name;
    outcome.error = file.last_error();
    return outcome;
  }
  // The renderer reads note and box packets again and again: the positioned
  // reader keeps the block read last.
  PositionedReader reader(file.fd());
  Source source;
  source.name = name;
  source.reader = &reader;
  source.size = static_cast<std::uint64_t>(size);
  source.date = FileDate(file.fd());
  return View(source);
}

ViewOutcome Viewer::ViewPiped(const PipedDocument& doc) {
  Source source;
  source.name = std::string(kPipedName);
  source.reader = doc.stream;
  source.document_start = doc.start;
  source.size = doc.stream_size;
  source.date = doc.date;
  source.piped = true;
  return View(source);
}

ViewOutcome Viewer::View(Source& source) {
  surface_.SetRedraw([this] { Redraw(); });
  for (;;) {
    ViewOutcome outcome;
    outcome.next_document_offset = source.document_start + sizeof kSignature;
    if (!StartDocument(source, outcome)) return outcome;
    switch (PageLoop(source, outcome)) {
      case LoopEnd::kNextFile:
        if (source.piped) {
          outcome.next_document_offset = NextDocumentOffset(
              renderer_.window(), source.document_start, source.size, renderer_.EndReached());
        }
        return outcome;
      case LoopEnd::kRestart:
        break;
      case LoopEnd::kWidthChanged:
        if (source.piped) {
          outcome.kind = ViewOutcome::Kind::kRestartStream;
          return outcome;
        }
        break;
      case LoopEnd::kQuit:
        outcome.kind = ViewOutcome::Kind::kQuit;
        return outcome;
      case LoopEnd::kFailed:
        return outcome;
    }
  }
}

bool Viewer::StartDocument(Source& source, ViewOutcome& outcome) {
  FitPages();
  ResetRing(ring_);
  repositioning_ = false;
  searching_ = false;
  found_ = false;
  last_offset_ = 0;
  pages_without_progress_ = 0;

  auto io_error = [&](int error) {
    outcome.kind = ViewOutcome::Kind::kIoError;
    outcome.name = source.name;
    outcome.error = error;
    return false;
  };

  ShiftedReader shifted(*source.reader, source.document_start);
  source.doc = PrepareDocument(shifted, source.size - std::min(source.size, source.document_start));
  const PreparedDocument& doc = source.doc;
  switch (doc.status) {
    case DocumentStatus::kReady:
      break;
    case DocumentStatus::kNotDocument: {
      if (source.piped) return false;
      Message(source.name + std::string(kNotWpDocument), true);
      if (surface_.Browse(source.name) == BrowseOutcome::kQuit) {
        outcome.kind = ViewOutcome::Kind::kQuit;
        return false;
      }
      // After browsing, the pick list of the last wildcard comes up again
      // when pick lists are on.
      state_.next_spec.clear();
      if (state_.settings.pick_lists && !state_.last_wildcard.empty()) {
        const PickResult picked = surface_.PickList(state_.last_wildcard);
        if (picked.status == PickStatus::kPicked) state_.next_spec = picked.name;
      }
      return false;
    }
    case DocumentStatus::kPasswordProtected:
      Message(source.piped ? std::string(kPipedPasswordProtected)
                           : source.name + std::string(kPasswordProtected),
              true);
      return false;
    case DocumentStatus::kNoIndex:
      Message(DocumentProblem(doc, source.name, source.piped), true);
      return false;
    case DocumentStatus::kInsufficientMemory:
      outcome.kind = ViewOutcome::Kind::kFatal;
      outcome.line = std::string(kInsufficientMemoryLine);
      return false;
    case DocumentStatus::kReadFailed:
      return io_error(doc.error);
  }
  // A file cut short before its text: its summary may still be shown.
  if (doc.text_missing) Message(DocumentProblem(doc, source.name, source.piped), true);

  RenderSettings settings = MakeRenderSettings(geometry_.rows, geometry_.columns,
                                               state_.settings.rewrap, state_.settings.line_width);
  settings.text_attribute = surface_.Resolve(kTextColours[kColourText]);
  settings.show_sections = state_.settings.show_sections;
  renderer_.Configure(settings);

  const SummarySource summary =
      SummarySourceOf(doc, *source.reader, source.document_start, source.size, source.date);
  const SummaryPageLayout layout{settings.line_width, settings.text_rows, settings.text_attribute};
  // The summary packet is read into the window's storage before the text is.
  switch (RenderSummary(summary, source.name, layout, renderer_.window().bytes, Page(1))) {
    case SummaryPageResult::kMade:
      ring_.ahead = ring_.next[0];
      ring_.summary_first = true;
      break;
    case SummaryPageResult::kNoSummary:
      break;
    case SummaryPageResult::kReadFailed:
      return io_error(source.reader->last_error());
  }

  if (!renderer_.StartDocument(
          TextSourceOf(doc, *source.reader, source.document_start, source.piped))) {
    return io_error(source.reader->last_error());
  }

  if (ring_.summary_first) {
    ring_.summary_first = false;
  } else {
    ring_.ahead = ring_.next[0];
    if (!Render(ring_.ahead, source, outcome)) return false;
    if (ring_.end_reached) ring_.more_to_render = false;
  }
  return true;
}

bool Viewer::Render(int slot, Source& source, ViewOutcome& outcome) {
  switch (renderer_.RenderPage(Page(slot), source.name)) {
    case RenderStatus::kReadFailed:
      outcome.kind = ViewOutcome::Kind::kIoError;
      outcome.name = source.name;
      outcome.error = source.reader->last_error();
      return false;
    case RenderStatus::kDocumentEnded:
    case RenderStatus::kWindowOverrun:
      // A code running beyond the reading window ends what can be shown.
      ring_.end_reached = true;
      return true;
    case RenderStatus::kPage:
      break;
  }
  const StreamWindow& window = renderer_.window();
  const std::uint64_t offset = window.StreamOffset(window.pos);
  pages_without_progress_ = offset == last_offset_ ? pages_without_progress_ + 1 : 0;
  last_offset_ = offset;
  if (pages_without_progress_ > kMaxPagesWithoutProgress) ring_.end_reached = true;
  return true;
}

Viewer::LoopEnd Viewer::PageLoop(Source& source, ViewOutcome& outcome) {
  const int text_rows = geometry_.text_rows();
  const std::uint8_t mark = surface_.Resolve(kFoundLineColours);
  for (;;) {
    TakeNextPage(ring_);
    mode_ = ComputeMode(ring_);
    if (searching_ &&
        searcher_.SearchPage(Page(ring_.shown), text_rows, pattern_, ignore_case_, mark)) {
      searching_ = false;
      found_ = true;
    }
    if (IsLastMode(mode_)) {
      repositioning_ = false;
      searching_ = false;
    }
    if (!repositioning_ && !searching_) {
      ShowShown();
      if (found_ && ContinueLooking(surface_, [this](Command c) { Scroll(c); }) &&
          !IsLastMode(mode_)) {
        searching_ = true;
        Message(kLooking, false);
      } else {
        ShowStatusLine();
      }
      found_ = false;
    }
    if (ShouldRenderAhead(ring_) && !Render(ring_.ahead, source, outcome)) {
      return LoopEnd::kFailed;
    }

    // The command step.
    for (;;) {
      if (repositioning_ || searching_) {
        StepForward(ring_);
        break;
      }
      const Key key = surface_.ReadKey();
      if (key.code == KeyCode::kResize || key.code == KeyCode::kNone) continue;
      Command command = CommandForKey(key);
      if (!PermittedKeys(mode_, state_.settings.rewrap).Has(command)) {
        surface_.Beep();
        continue;
      }
      if (command == Command::kNextFile && state_.settings.pick_lists &&
          !state_.last_wildcard.empty()) {
        command = Command::kPickList;
      }
      LoopEnd end = LoopEnd::kNextFile;
      const Step step = Carry(command, source, end, outcome);
      if (step == Step::kEndLoop) return end;
      if (step == Step::kNextIteration) break;
    }
  }
}

Viewer::Step Viewer::Carry(Command command, Source& source, LoopEnd& end,
                           ViewOutcome& /*outcome*/) {
  switch (command) {
    case Command::kForward:
      StepForward(ring_);
      return Step::kNextIteration;
    case Command::kBack:
      GoBack(ring_);
      return Step::kNextIteration;
    case Command::kQuit:
      end = LoopEnd::kQuit;
      return Step::kEndLoop;
    case Command::kDump: {
      // A dump that fails says why and the reader stays. After a failed
      // open its message stays in the text window until a page is shown; a
      // failed write keeps its message on the status line until the next key.
      const DumpResult dumped = DumpScreen(surface_, fs_, state_.dump_name, Page(ring_.shown));
      if (dumped.status != DumpResult::Status::kWriteFailed) ShowStatusLine();
      return Step::kNextKey;
    }
    case Command::kSearch:
    case Command::kFind:
      return StartSearch(command == Command::kFind);
    case Command::kNextFile:
      end = LoopEnd::kNextFile;
      return Step::kEndLoop;
    case Command::kPickList:
      if (state_.last_wildcard.empty() || source.piped) {
        surface_.Beep();
        return Step::kNextKey;
      }
      if (PickInto(state_.last_wildcard)) {
        end = LoopEnd::kNextFile;
        return Step::kEndLoop;
      }
      return Step::kNextKey;
    case Command::kWidth:
      return Width(end);
    case Command::kRestart:
      end = LoopEnd::kRestart;
      return Step::kEndLoop;
    case Command::kScrollLeft:
    case Command::kScrollRight:
    case Command::kScrollHome:
      Scroll(command);
      return Step::kNextKey;
    case Command::kNewSpec:
      if (source.piped) {
        surface_.Beep();
        return Step::kNextKey;
      }
      if (NewSpec()) {
        end = LoopEnd::kNextFile;
        return Step::kEndLoop;
      }
      return Step::kNextKey;
    case Command::kToEnd:
      repositioning_ = true;
      StepForward(ring_);
      Message(kRepositioning, false);
      return Step::kNextIteration;
    case Command::kNone:
      break;
  }
  return Step::kNextKey;
}

Viewer::Step Viewer::StartSearch(bool ignore_case) {
  searching_ = true;
  if (!EnterSearchText(surface_, state_.search_text) || state_.search_text.empty()) {
    searching_ = false;
    ShowStatusLine();
    return Step::kNextKey;
  }
  ignore_case_ = ignore_case;
  pattern_ = MakeSearchPattern(DecodeUtf8(state_.search_text), ignore_case);
  ScreenPage& page = Page(ring_.shown);
  if (searcher_.SearchPage(page, geometry_.text_rows(), pattern_, ignore_case_,
                           surface_.Resolve(kFoundLineColours))) {
    // The page on the screen holds it: shown again with its marks.
    surface_.ShowPage(page, 1);
    message_shown_ = false;
    if (!ContinueLooking(surface_, [this](Command c) { Scroll(c); })) {
      searching_ = false;
      ShowStatusLine();
      return Step::kNextKey;
    }
  }
  found_ = false;
  StepForward(ring_);
  Message(kLooking, false);
  return Step::kNextIteration;
}

bool Viewer::PickInto(const std::string& spec) {
  const PickResult picked = surface_.PickList(spec);
  switch (picked.status) {
    case PickStatus::kPicked:
      state_.next_spec = picked.name;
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

Viewer::Step Viewer::Width(LoopEnd& end) {
  surface_.ClearStatus();
  if (!state_.settings.rewrap) {
    surface_.Beep();
    surface_.WriteStatus(kWidthWarning, surface_.Resolve(kStatusColours));
    surface_.Pause(kMessagePause);
    surface_.ReadKey();
    ShowStatusLine();
    return Step::kNextKey;
  }
  const int max_width = geometry_.columns;
  const std::string prompt =
      "Enter line width in characters (10-" + std::to_string(max_width) + ") :";
  int value = kDefaultLineWidth;
  if (!ReadInteger(surface_, PromptPlace{1, 1, 2}, prompt, value, kMinLineWidth, max_width) ||
      value == state_.settings.line_width) {
    ShowStatusLine();
    return Step::kNextKey;
  }
  state_.settings.line_width = static_cast<std::int16_t>(value);
  end = LoopEnd::kWidthChanged;
  return Step::kEndLoop;
}

bool Viewer::NewSpec() {
  state_.next_spec.clear();
  surface_.ClearStatus();
  if (!FileSpecPrompt(surface_, fs_, state_.alt_spec, 1, 1)) {
    ShowStatusLine();
    return false;
  }
  if (HasWildcard(state_.alt_spec) && ViewAllQuestion(surface_)) {
    if (!PickInto(state_.alt_spec)) return false;
    state_.last_wildcard = state_.alt_spec;
    return true;
  }
  state_.next_spec = state_.alt_spec;
  return true;
}

void Viewer::ShowShown() {
  ScreenPage& page = Page(ring_.shown);
  surface_.ShowTitle(page);
  ring_.hscroll = 1;
  surface_.ShowPage(page, 1);
  message_shown_ = false;
}

void Viewer::ShowStatusLine() {
  std::string text;
  if (state_.settings.pick_lists && !state_.last_wildcard.empty()) text = kPickListMarker;
  text += StatusText(mode_);
  if (text.size() > kStatusMax) text.resize(kStatusMax);
  surface_.ShowStatus(text);
}

void Viewer::Message(std::string_view text, bool pause) {
  message_shown_ = true;
  message_.assign(text);
  surface_.ShowMessage(text, pause);
}

void Viewer::Redraw() {
  if (ring_.shown != 0) surface_.ShowTitle(Page(ring_.shown));
  if (message_shown_) {
    surface_.ShowMessage(message_, false);
  } else if (ring_.shown != 0) {
    surface_.ShowPage(Page(ring_.shown), ring_.hscroll);
  }
  ShowStatusLine();
}

void Viewer::Scroll(Command command) {
  if (state_.settings.rewrap) return;
  switch (command) {
    case Command::kScrollLeft:
      if (ring_.hscroll <= kScrollStep) return;
      ring_.hscroll -= kScrollStep;
      break;
    case Command::kScrollRight:
      ring_.hscroll = std::min(ring_.hscroll + kScrollStep, kMaxScroll);
      break;
    case Command::kScrollHome:
      ring_.hscroll = 1;
      break;
    default:
      return;
  }
  surface_.ShowPage(Page(ring_.shown), ring_.hscroll);
  message_shown_ = false;
}

}  // namespace wp::quorvel
