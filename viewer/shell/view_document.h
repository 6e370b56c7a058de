// Viewing one document: it is opened and checked, its summary page and
// its first page rendered, and the viewing loop runs: pages are rendered
// as the reader reaches them and their starts kept in the page index, so
// that the keys move by lines and screens both ways, jump to the start, the
// end or a page by number, scroll sideways, search, dump the screen, change
// the line width or leave for another file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/summary.h"
#include "runtime/failure.h"
#include "runtime/file_system.h"
#include "viewer/render/renderer.h"
#include "viewer/render/screen_page.h"
#include "viewer/shell/document.h"
#include "viewer/shell/document_source.h"
#include "viewer/shell/options.h"
#include "viewer/shell/page_index.h"
#include "viewer/shell/search.h"
#include "viewer/shell/text_pages.h"
#include "viewer/shell/view_surface.h"

namespace wp::quorvel {

inline constexpr std::string_view kRepositioning = "Repositioning...";
inline constexpr std::string_view kUnableToPick = "Unable to do pick list";
inline constexpr std::string_view kWidthWarning =
    " W option used only with WrapLines -Press any key to continue ...";
inline constexpr std::string_view kFileSpecPrompt = "FileSpec: ";
inline constexpr std::string_view kViewAllQuestion = "View all matching files? (N to select)";
inline constexpr std::string_view kPickListMarker = "F5,  ";
inline constexpr std::string_view kPatternNotFound = "Pattern not found";
inline constexpr std::string_view kNotFound = "Not found";
inline constexpr std::string_view kGoToPagePrompt = "Go to page: ";
inline constexpr std::string_view kNoSuchFile = ": no such file";
inline constexpr std::string_view kNoMatchingFile = ": no file matches";
// Characters of a file specification typed at a prompt (its field shows 60).
inline constexpr std::size_t kSpecMax = 255;
// A message shown with a pause stays this long.
inline constexpr int kMessagePause = 750;

// What lives from document to document.
struct ViewerState {
  Settings settings;
  bool piped = false;
  std::string last_wildcard;  // the last specification with a wildcard (key P)
  std::string next_spec;      // what to view after the current document
  // The specification whose pick list gave next_spec (empty when typed):
  // after the picked file come the files after it in that list.
  std::string picked_from;
  std::string alt_spec = "*.*";  // the specification of the Alt-F prompt
  std::string search_text;
  std::string dump_name;
  // Lines about documents that could not be shown whole, printed once the
  // terminal is given back (the run then ends with status 1).
  std::vector<std::string> problems;
};

// How viewing a document ended.
struct ViewOutcome {
  enum class Kind {
    kLeft,    // the user left the document (or it could not be shown)
    kQuit,    // Esc, Q or F7: the program ends through Quit
    kFailed,  // the program ends with `failure`
  };
  Kind kind = Kind::kLeft;
  Failure failure;
  // Piped input: where the next document is expected.
  std::uint64_t next_document_offset = 0;
};

// A document of the piped stream.
struct PipedDocument {
  ByteReader* stream = nullptr;
  std::uint64_t stream_size = 0;
  SummaryDate date;
  std::uint64_t start = 0;  // stream offset of its signature
};

// The keys of the viewing loop.
Command CommandForKey(const Key& key);

// "FileSpec: " at (row, column) of the active window with `spec` offered.
// False when the user escapes or leaves the field empty. Otherwise true;
// `spec` becomes the mask when the entry passes the file-specification
// check, and the text as typed when it does not.
bool FileSpecPrompt(ViewSurface& surface, FileSystem& fs, std::string& spec, int row, int column);

// "View all matching files? (N to select)" on the status line; true when
// the user answers N (wants to pick).
bool WantsPickList(ViewSurface& surface);

class Viewer {
 public:
  // Sizes its pages to the surface.
  Viewer(ViewSurface& surface, FileSystem& fs, ViewerState& state);
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;
  ~Viewer();

  // Views a named file; one that cannot be opened is skipped silently.
  ViewOutcome ViewFile(const std::string& name);
  // Views the document of the piped stream that begins at `doc.start`.
  ViewOutcome ViewPiped(const PipedDocument& doc);

  // The index of the document viewed last (tests and measurements).
  const PageIndex& index() const { return pages_.index(); }

 private:
  enum class LoopEnd { kNextFile, kQuit, kFailed };

  ViewOutcome View(DocumentSource& source);
  // Opens and checks the document, then lays it out; false when the
  // document is left (`outcome` says how).
  bool StartDocument(DocumentSource& source, ViewOutcome& outcome);
  // The summary page and the text from its start, for the geometry and
  // line width in force; the index starts empty.
  bool LayOut(DocumentSource& source);
  LoopEnd PageLoop(DocumentSource& source, ViewOutcome& outcome);

  // ---- Pages: number 0 is the summary page when there is one, then the
  // text pages in order.
  int first_text() const { return has_summary_ ? 1 : 0; }
  // The page `number`, rendered when it is not at hand; null beyond the
  // end of the document or when the input failed (Failed()).
  const ScreenPage* PageAt(std::int64_t number);
  // Keeps `failure` as the one that ends the loop; false.
  bool Fail(const Failure& failure);
  // The input failed while rendering: failure() says how.
  bool Failed() const { return failed_ || pages_.failed(); }
  const Failure& failure() const { return failed_ ? failure_ : pages_.failure(); }
  // The document ends after page `number` (it is known to be the last).
  bool IsLast(std::int64_t number);
  // Renders every page to the end of the document; the number of the last.
  std::int64_t LastPage();

  // ---- The reader's place: the first row shown is row `row_` (from 0)
  // of page `top_`.
  struct Place {
    std::int64_t page = 0;
    int row = 0;
  };
  Place place() const { return {top_, row_}; }
  // Moves to `place`, kept within the document; false when nothing moved.
  bool MoveTo(Place place);
  Place Lines(Place from, long long delta);
  long long LineOf(Place p) const;
  Place PlaceOfLine(long long line) const;

  // What comes after a command: the next key, a new showing, or the end
  // of the loop.
  enum class Step { kNextKey, kShow, kEndLoop };
  Step Perform(Command command, DocumentSource& source, LoopEnd& end);
  Step StartSearch(bool ignore_case);
  Step ContinueSearch(long long from_line);
  Step LessSearch(bool ask, bool forward);
  Step GoToPage();
  Step Width(DocumentSource& source);
  void ShowHelp();
  // The pick list of `spec`: true with the pick in state_.next_spec.
  bool PickInto(const std::string& spec);
  // Alt-F: true when the document is left for state_.next_spec.
  bool NewSpec();
  // The terminal's size or the line width changed: the document is laid
  // out again and the reader kept on the line that was first.
  bool Relayout(DocumentSource& source, bool width_changed);

  void FitPages();
  RenderSettings Settings() const;
  // Shows the rows from the reader's place, the title and the mode.
  void ShowPlace();
  void ComposeView();
  std::string TitleLabel();
  // "File: " or "SUMMARY for " and the document's name, fitted beside
  // `label` on the title line.
  std::string TitleText(std::string_view label) const;
  void ShowStatusLine();
  void Message(std::string_view text, bool pause);
  void Redraw();
  void Scroll(Command command);
  ViewMode ComputeMode();

  class Messages : public MessageSink {
   public:
    explicit Messages(Viewer& viewer) : viewer_(viewer) {}
    void Message(std::string_view text, bool pause) override { viewer_.Message(text, pause); }

   private:
    Viewer& viewer_;
  };

  ViewSurface& surface_;
  FileSystem& fs_;
  ViewerState& state_;
  Messages messages_;
  Renderer renderer_;
  ScreenGeometry geometry_;  // of the pages
  int line_width_ = 0;       // of the layout
  TextPages pages_;
  std::unique_ptr<ScreenPage> summary_;
  std::unique_ptr<ScreenPage> view_;  // what the text window shows
  DocumentSource* source_ = nullptr;

  // Per document.
  bool has_summary_ = false;
  bool failed_ = false;  // the layout failed: `failure_` says how
  Failure failure_;
  std::int64_t top_ = 0;
  int row_ = 0;
  int hscroll_ = 1;
  ViewMode mode_ = ViewMode::kFirstPage;
  std::uint64_t next_document_offset_ = 0;  // piped input: the furthest seen
  bool cut_reported_ = false;               // the file's end inside its text has been said

  // The search whose matches are shown.
  enum class Marking : std::uint8_t { kNone, kRows, kMatches };
  Marking marking_ = Marking::kNone;
  bool ignore_case_ = false;
  bool forward_ = true;
  std::u32string pattern_;
  PageSearcher searcher_;

  // What the text window holds: a page, or a message.
  bool message_shown_ = false;
  std::string message_;
  std::string status_note_;  // shown on the status line instead of the mode
};

}  // namespace wp::quorvel
