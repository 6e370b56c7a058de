#include "viewer/shell/quorvel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/file.h"
#include "runtime/terminal_text.h"
#include "viewer/render/renderer.h"
#include "viewer/render/screen_page.h"
#include "viewer/render/summary_page.h"
#include "viewer/shell/document.h"
#include "viewer/shell/input_driver.h"
#include "viewer/shell/input_selection.h"
#include "viewer/shell/options.h"
#include "viewer/shell/page_printer.h"

namespace wp::quorvel {
namespace {

constexpr std::string_view kInsufficientMemory = "Insufficient memory";
constexpr std::string_view kWindowOverrun =
    " cannot be shown past this point: a code runs beyond the reading window";
// Pages rendered in a row without the reading position moving before the
// document is taken to be stuck.
constexpr int kMaxPagesWithoutProgress = 10000;

// One line of the run; the names in it are shown safely on a terminal.
void WriteLine(std::FILE* out, std::string_view text) {
  WriteTextLine(out, text);
  std::fflush(out);
}

// Messages of the run: standard error, so that they never mix with the
// printed text.
class ErrorMessages : public MessageSink {
 public:
  void Message(std::string_view text, bool /*pause*/) override { WriteLine(stderr, text); }
};

// How the run stands: the exit status so far and whether it must stop.
struct RunState {
  int status = 0;
  bool stop = false;

  void Failed() {
    if (status == 0) status = 1;
  }
  // An input/output failure: one line naming the file and the system's
  // description, then the run ends with the error number.
  void IoError(std::string_view name, int error) {
    std::string line(name);
    line += ": ";
    line += std::strerror(error);
    WriteLine(stderr, line);
    status = error > 0 && error < 256 ? error : 1;
    stop = true;
  }
};

// Everything one printing run keeps from document to document.
class Printer {
 public:
  Printer(const Settings& settings, RunState& state)
      : state_(state),
        render_settings_(
            MakeRenderSettings(kPrintRows, kPrintColumns, settings.rewrap, settings.line_width)),
        renderer_(messages_),
        page_(render_settings_.screen_rows, render_settings_.page_width),
        sink_(STDOUT_FILENO),
        printer_(sink_) {
    render_settings_.show_sections = settings.show_sections;
    renderer_.Configure(render_settings_);
  }

  // One named file.
  void PrintFile(const std::string& name);
  // The piped stream: every document in it.
  void PrintPiped();
  // Flushes the output; a failure ends the run with its error number (a
  // reader that went away, such as a pager that was left, ends it quietly).
  void Finish();

 private:
  struct Source {
    ByteReader* reader;
    std::uint64_t document_start;
    std::uint64_t stream_size;
    SummaryDate date;
    bool piped;
  };
  // Renders and prints a document that PrepareDocument found ready; false
  // when it could not be printed to its end.
  bool PrintDocument(const PreparedDocument& doc, const Source& source, std::string_view name);
  void PrintPage(const ScreenPage& page);
  bool OutputFailed();
  PipedVisit VisitPiped(ByteReader& stream, std::uint64_t size, SummaryDate date,
                        std::uint64_t start);

  RunState& state_;
  RenderSettings render_settings_;
  ErrorMessages messages_;
  Renderer renderer_;
  ScreenPage page_;
  OutputSink sink_;
  PagePrinter printer_;
};

void Printer::PrintPage(const ScreenPage& page) {
  printer_.PrintPage(static_cast<std::size_t>(render_settings_.text_rows), [&](std::size_t r) {
    const std::u32string_view row = ReadRow(page, static_cast<int>(r) + 1);
    return std::span<const char32_t>(row.data(), row.size());
  });
}

bool Printer::OutputFailed() {
  if (!sink_.failed()) return false;
  if (!state_.stop) {
    if (sink_.error() == EPIPE) {
      state_.status = 1;
      state_.stop = true;
    } else {
      state_.IoError("standard output", sink_.error());
    }
  }
  return true;
}

void Printer::Finish() {
  sink_.Flush();
  OutputFailed();
}

bool Printer::PrintDocument(const PreparedDocument& doc, const Source& source,
                            std::string_view name) {
  const SummarySource summary = SummarySourceOf(doc, *source.reader, source.document_start,
                                                source.stream_size, source.date);
  const SummaryPageLayout layout{render_settings_.line_width, render_settings_.text_rows};
  // The summary is read into the window's storage before the text is.
  switch (RenderSummary(summary, name, layout, renderer_.window().bytes, page_)) {
    case SummaryPageResult::kMade:
      PrintPage(page_);
      if (OutputFailed()) return false;
      break;
    case SummaryPageResult::kNoSummary:
      break;
    case SummaryPageResult::kReadFailed:
      state_.IoError(name, source.reader->last_error());
      return false;
  }

  if (!renderer_.StartDocument(
          TextSourceOf(doc, *source.reader, source.document_start, source.piped))) {
    state_.IoError(name, source.reader->last_error());
    return false;
  }
  std::uint64_t last_offset = 0;
  int without_progress = 0;
  for (;;) {
    const RenderStatus status = renderer_.RenderPage(page_, name);
    if (status == RenderStatus::kReadFailed) {
      state_.IoError(name, source.reader->last_error());
      return false;
    }
    PrintPage(page_);
    if (OutputFailed()) return false;
    if (status == RenderStatus::kDocumentEnded) return true;
    if (status == RenderStatus::kWindowOverrun) {
      std::string message(name);
      message += kWindowOverrun;
      WriteLine(stderr, message);
      return false;
    }
    const StreamWindow& window = renderer_.window();
    const std::uint64_t offset = window.StreamOffset(window.pos);
    without_progress = offset == last_offset ? without_progress + 1 : 0;
    last_offset = offset;
    if (without_progress > kMaxPagesWithoutProgress) {
      std::string message(name);
      message += kWindowOverrun;
      WriteLine(stderr, message);
      return false;
    }
  }
}

void Printer::PrintFile(const std::string& name) {
  File file;
  if (!OpenForReadingWithRetry(name, file)) {
    // Named, yet not printed: say why.
    std::string line = name + ": " + std::strerror(errno);
    WriteLine(stderr, line);
    state_.Failed();
    return;
  }
  const std::int64_t size = file.Size();
  if (size < 0) {
    state_.IoError(name, file.last_error());
    return;
  }
  PositionedReader reader(file.fd());
  const PreparedDocument doc = PrepareDocument(reader, static_cast<std::uint64_t>(size));
  switch (doc.status) {
    case DocumentStatus::kReady:
      break;
    case DocumentStatus::kNotDocument: {
      WriteLine(stderr, name + " is not a WP Document file");
      int error = 0;
      if (!printer_.CopyPlain(reader, error)) {
        state_.IoError(name, error);
        return;
      }
      OutputFailed();
      return;
    }
    case DocumentStatus::kPasswordProtected:
      WriteLine(stderr, name + " is password protected");
      state_.Failed();
      return;
    case DocumentStatus::kNoIndex:
      state_.Failed();
      return;
    case DocumentStatus::kInsufficientMemory:
      WriteLine(stderr, kInsufficientMemory);
      state_.Failed();
      state_.stop = true;
      return;
    case DocumentStatus::kReadFailed:
      state_.IoError(name, doc.error);
      return;
  }
  const Source source{&reader, 0, static_cast<std::uint64_t>(size), FileDate(file.fd()), false};
  if (!PrintDocument(doc, source, name)) state_.Failed();
}

PipedVisit Printer::VisitPiped(ByteReader& stream, std::uint64_t size, SummaryDate date,
                               std::uint64_t start) {
  PipedVisit visit;
  visit.next_document_offset = start + sizeof kSignature;
  ShiftedReader shifted(stream, start);
  const PreparedDocument doc = PrepareDocument(shifted, size - start);
  switch (doc.status) {
    case DocumentStatus::kReady:
      break;
    case DocumentStatus::kNotDocument:
      return visit;
    case DocumentStatus::kPasswordProtected:
      WriteLine(stderr, "Password protected file in piped input");
      state_.Failed();
      return visit;
    case DocumentStatus::kNoIndex:
      state_.Failed();
      return visit;
    case DocumentStatus::kInsufficientMemory:
      WriteLine(stderr, kInsufficientMemory);
      state_.Failed();
      visit.stop = true;
      return visit;
    case DocumentStatus::kReadFailed:
      state_.IoError(kPipedName, doc.error);
      visit.stop = true;
      return visit;
  }
  const Source source{&stream, start, size, date, true};
  const bool whole = PrintDocument(doc, source, kPipedName);
  if (!whole) state_.Failed();
  if (state_.stop) {
    visit.stop = true;
    return visit;
  }
  visit.next_document_offset = NextDocumentOffset(renderer_.window(), start, size, whole);
  return visit;
}

void Printer::PrintPiped() {
  PipedStream piped = OpenPipedInput();
  switch (piped.status) {
    case PipedStream::Status::kReady:
      break;
    case PipedStream::Status::kNothingPiped:
      WriteLine(stderr, kNothingPiped);
      state_.Failed();
      return;
    case PipedStream::Status::kCopyFailed:
      state_.IoError("standard input", piped.error);
      return;
  }
  const std::int64_t size = piped.file.Size();
  if (size < 0) {
    state_.IoError("standard input", piped.file.last_error());
    return;
  }
  PositionedReader stream(piped.file.fd());
  const SummaryDate date = FileDate(piped.file.fd());
  const PipedResult result = DrivePipedInput(stream, [&](std::uint64_t start) {
    return VisitPiped(stream, static_cast<std::uint64_t>(size), date, start);
  });
  switch (result.status) {
    case PipedResult::Status::kDone:
      break;
    case PipedResult::Status::kNoDocument:
      WriteLine(stderr, kNoWpFilesPiped);
      state_.Failed();
      break;
    case PipedResult::Status::kReadFailed:
      state_.IoError("standard input", result.error);
      break;
  }
}

// A stop of the option handler: the usage (status 0) or the bad option.
int OptionStop(const OptionsResult& result, const Settings& settings) {
  if (result.outcome == OptionOutcome::kHelp && StandardOutputIsTerminal()) {
    return ShowHelpScreens(settings);
  }
  if (result.outcome == OptionOutcome::kHelp) {
    const std::string usage = UsageText();
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : errno;
  }
  WriteLine(stderr, std::string(kBadParam) + result.offending);
  return 1;
}

}  // namespace

int Run(FileSystem& fs, std::span<const std::string> args) {
  Settings settings;
  const ConfigReadResult config = ReadConfiguration(fs, settings);
  if (config.error != 0) {
    RunState state;
    state.IoError(config.name, config.error);
    return state.status;
  }
  if (config.options.outcome != OptionOutcome::kApplied) {
    return OptionStop(config.options, settings);
  }
  std::vector<std::string> specs;
  const OptionsResult options = ApplyCommandLine(fs, args, settings, specs);
  if (options.outcome != OptionOutcome::kApplied) return OptionStop(options, settings);

  const bool piped = specs.empty() && StandardInputIsPiped();
  // On a terminal the viewer takes over the screen; otherwise it prints.
  if (StandardOutputIsTerminal()) return RunInteractive(fs, settings, specs, piped);
  if (specs.empty() && !piped) return OptionStop({OptionOutcome::kHelp, {}}, settings);

  RunState state;
  // The renderer's page and window are large: keep them off the stack.
  const auto printer = std::make_unique<Printer>(settings, state);
  if (piped) {
    printer->PrintPiped();
  } else {
    for (const std::string& spec : specs) {
      if (state.stop) break;
      const CheckedSpec checked = CheckFileSpec(fs, spec);
      if (!checked.valid) {
        WriteLine(stderr, std::string(kBadSpec) + spec);
        state.Failed();
        continue;
      }
      for (const std::string& name : MatchingFiles(fs, checked)) {
        if (state.stop) break;
        printer->PrintFile(name);
      }
    }
  }
  printer->Finish();
  return state.status;
}

}  // namespace wp::quorvel
