// Viewing one document: it is opened and checked, its summary page and
// its first page rendered, and the page loop runs: pages are rendered one
// ahead into the ring, shown, and the user's keys page forward and back,
// jump to the start or the end, scroll sideways, search, dump the screen,
// change the line width or leave for another file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/summary.h"
#include "runtime/file_system.h"
#include "viewer/render/renderer.h"
#include "viewer/render/screen_page.h"
#include "viewer/shell/document.h"
#include "viewer/shell/options.h"
#include "viewer/shell/page_ring.h"
#include "viewer/shell/search.h"
#include "viewer/shell/view_surface.h"

namespace wp::quorvel {

inline constexpr std::string_view kRepositioning = "Repositioning...";
inline constexpr std::string_view kUnableToPick = "Unable to do pick list";
inline constexpr std::string_view kWidthWarning =
    " W option used only with WrapLines -Press any key to continue ...";
inline constexpr std::string_view kFileSpecPrompt = "FileSpec: ";
inline constexpr std::string_view kViewAllQuestion = "View all matching files? (N to select)";
inline constexpr std::string_view kPickListMarker = "F5,  ";
// Characters of a file specification typed at a prompt (its field shows 60).
inline constexpr std::size_t kSpecMax = 255;
// A message shown with a pause stays this long.
inline constexpr int kMessagePause = 750;

// What lives from document to document.
struct ViewerState {
  Settings settings;
  bool piped = false;
  std::string last_wildcard;     // the last specification with a wildcard (key P)
  std::string next_spec;         // what to view after the current document
  std::string alt_spec = "*.*";  // the specification of the Alt-F prompt
  std::string search_text;
  std::string dump_name;
};

// How viewing a document ended.
struct ViewOutcome {
  enum class Kind {
    kLeft,           // the user left the document (or it could not be shown)
    kQuit,           // Esc, Q or F7: the program ends through Quit
    kRestartStream,  // piped input: a new width shows the stream from its first document
    kIoError,        // reading or writing failed: the program ends with the error number
    kFatal,          // a fatal line ends the program
  };
  Kind kind = Kind::kLeft;
  std::string name;  // the file of an input/output error
  int error = 0;
  std::string line;  // the fatal line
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
bool ViewAllQuestion(ViewSurface& surface);

class Viewer {
 public:
  // Allocates the pages (10, sized to the surface) and builds the ring.
  Viewer(ViewSurface& surface, FileSystem& fs, ViewerState& state);
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;
  ~Viewer();

  // Views a named file; one that cannot be opened is skipped silently.
  ViewOutcome ViewFile(const std::string& name);
  // Views the document of the piped stream that begins at `doc.start`.
  ViewOutcome ViewPiped(const PipedDocument& doc);

  int page_count() const { return ring_.page_count; }

 private:
  struct Source;
  enum class LoopEnd { kNextFile, kRestart, kWidthChanged, kQuit, kFailed };

  ViewOutcome View(Source& source);
  // Document start up to the first page rendered; false when the document
  // is left (`outcome` says how).
  bool StartDocument(Source& source, ViewOutcome& outcome);
  LoopEnd PageLoop(Source& source, ViewOutcome& outcome);
  // Renders the next page into `slot`; false when the input failed.
  bool Render(int slot, Source& source, ViewOutcome& outcome);

  // What comes after a command: the next key, the next loop iteration, or
  // the end of the loop.
  enum class Step { kNextKey, kNextIteration, kEndLoop };
  Step Carry(Command command, Source& source, LoopEnd& end, ViewOutcome& outcome);
  Step StartSearch(bool ignore_case);
  Step Width(LoopEnd& end);
  // The pick list of `spec`: true with the pick in NextSpec.
  bool PickInto(const std::string& spec);
  // Alt-F: true when the document is left for NextSpec.
  bool NewSpec();

  void FitPages();
  void ShowShown();
  void ShowStatusLine();
  void Message(std::string_view text, bool pause);
  void Redraw();
  void Scroll(Command command);
  ScreenPage& Page(int slot) { return *pages_[static_cast<std::size_t>(slot)]; }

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
  ScreenGeometry geometry_;                         // of the pages
  std::vector<std::unique_ptr<ScreenPage>> pages_;  // [0] unused
  PageRing ring_;
  PageSearcher searcher_;

  // Per document.
  ViewMode mode_ = ViewMode::kFirstPage;
  bool repositioning_ = false;
  bool searching_ = false;
  bool found_ = false;
  bool ignore_case_ = false;
  std::u32string pattern_;
  // What the text window holds: a page, or a message.
  bool message_shown_ = false;
  std::string message_;
  std::uint64_t last_offset_ = 0;
  int pages_without_progress_ = 0;
};

}  // namespace wp::quorvel
