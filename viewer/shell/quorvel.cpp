#include "viewer/shell/quorvel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/file.h"
#include "runtime/name_list.h"
#include "runtime/terminal_text.h"
#include "viewer/render/renderer.h"
#include "viewer/render/screen_page.h"
#include "viewer/render/summary_page.h"
#include "viewer/shell/document.h"
#include "viewer/shell/document_source.h"
#include "viewer/shell/export_run.h"
#include "viewer/shell/input_driver.h"
#include "viewer/shell/input_selection.h"
#include "viewer/shell/options.h"
#include "viewer/shell/page_printer.h"

namespace wp::quorvel {
namespace {

constexpr std::string_view kInputIsOutput = ": input file is output file";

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

  // A file that was not printed, or not whole: its line, and status 1 at
  // the end of the run.
  void Failed(std::string_view line) {
    WriteLine(stderr, line);
    if (status == 0) status = 1;
  }
  void Failed() {
    if (status == 0) status = 1;
  }
  // A failure that ends the run: its line, naming the file it befell,
  // and its exit status.
  void End(const Failure& failure) {
    const bool named = failure.error_number == 0 && !failure.file.empty();
    WriteLine(stderr, named ? failure.file + ": " + failure.message : failure.message);
    status = failure.exit_status;
    stop = true;
  }
};

// Everything one printing run keeps from document to document.
class Printer {
 public:
  // Printing to `fd`; -1 keeps the text in the output buffer instead
  // (TakeText).
  Printer(const Settings& settings, RunState& state, int fd = STDOUT_FILENO)
      : state_(state),
        render_settings_(MakeRenderSettings(kPrintRows, kPrintColumns, settings.rewrap,
                                            LineWidthFor(settings, kPrintColumns))),
        renderer_(messages_),
        page_(render_settings_.screen_rows, render_settings_.page_width),
        sink_(fd),
        printer_(sink_) {
    render_settings_.show_sections = settings.show_sections;
    render_settings_.classic = settings.classic;
    // Printed pages are UTF-8 whatever the locale.
    render_settings_.ascii_rules = settings.ascii;
    renderer_.Configure(render_settings_);
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
      output_device_ = static_cast<std::uint64_t>(st.st_dev);
      output_inode_ = static_cast<std::uint64_t>(st.st_ino);
      output_is_file_ = true;
    }
  }

  // One named file; with `headings`, its output begins with a heading
  // line naming it.
  void PrintFile(const std::string& name, bool headings);
  // The piped stream: every document in it.
  void PrintPiped();
  // An opened document printed alone, without a heading; true when whole.
  bool PrintOpened(DocumentSource& source) { return PrintDocument(source, {}); }
  // What was printed since the last call, when the printer keeps it.
  std::string TakeText() { return std::exchange(sink_.buffer(), std::string()); }
  // Flushes the output; a failure ends the run with its error number (a
  // reader that went away, such as a pager that was left, ends it quietly).
  void Finish();

 private:
  // Opens the document and prints it after `heading` (none when empty);
  // what it cannot print is said and counted. A file that is not a
  // document is copied as plain text when it is text (`plain`). True when
  // the document was printed whole.
  bool Print(DocumentSource& source, std::string_view heading, bool plain);
  // Renders and prints a document that opened, after `heading`; false when
  // it could not be printed to its end, its line written.
  bool PrintDocument(DocumentSource& source, std::string_view heading);
  void PrintPage(const ScreenPage& page, bool page_breaks);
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
  // Standard output, when it is a file: an input that is that same file is
  // never copied into itself.
  bool output_is_file_ = false;
  std::uint64_t output_device_ = 0;
  std::uint64_t output_inode_ = 0;
  // Piped input: documents met so far, and whether the stream has several.
  int piped_documents_ = 0;
  bool several_piped_ = false;
};

void Printer::PrintPage(const ScreenPage& page, bool page_breaks) {
  const auto rows = static_cast<std::size_t>(render_settings_.text_rows);
  printer_.PrintRows(
      rows,
      [&](std::size_t r) {
        const std::u32string_view row = ReadRow(page, static_cast<int>(r) + 1);
        return std::span<const char32_t>(row.data(), row.size());
      },
      [&](std::size_t r) {
        return page_breaks && renderer_.BreakBeforeRow(static_cast<int>(r) + 1);
      },
      page.graphemes());
}

bool Printer::OutputFailed() {
  if (!sink_.failed()) return false;
  if (!state_.stop) {
    if (sink_.error() == EPIPE) {
      state_.status = 1;
      state_.stop = true;
    } else {
      state_.End(IoFailure("standard output", sink_.error()));
    }
  }
  return true;
}

void Printer::Finish() {
  sink_.Flush();
  OutputFailed();
}

bool Printer::PrintDocument(DocumentSource& source, std::string_view heading) {
  printer_.BeginFile(heading);
  const SummaryPageLayout layout{render_settings_.line_width, render_settings_.text_rows};
  const Result<bool> summary = source.SummaryPage(layout, renderer_, page_);
  if (!summary.ok()) {
    state_.End(summary.failure());
    return false;
  }
  if (*summary) {
    PrintPage(page_, false);
    printer_.FormFeed();
    if (OutputFailed()) return false;
  }
  if (source.text_missing()) {
    WriteLine(stderr, source.Problem());
    printer_.EndFile();
    return false;
  }
  if (const Status started = source.StartText(renderer_); !started.ok()) {
    state_.End(started.failure());
    return false;
  }
  for (;;) {
    const Result<RenderStatus> status = source.NextPage(renderer_, page_, true);
    if (!status.ok()) {
      state_.End(status.failure());
      return false;
    }
    PrintPage(page_, true);
    if (OutputFailed()) return false;
    if (*status == RenderStatus::kDocumentEnded) {
      if (!renderer_.EndsInsideCode()) break;
      WriteLine(stderr, EndsInsideText(source.name()));
      printer_.EndFile();
      return false;
    }
    if (*status == RenderStatus::kWindowOverrun) {
      WriteLine(stderr, CannotShowPastHere(source.name()));
      printer_.EndFile();
      return false;
    }
  }
  printer_.EndFile();
  return true;
}

bool Printer::Print(DocumentSource& source, std::string_view heading, bool plain) {
  const Result<DocumentSource::Opening> opening = source.Open();
  if (!opening.ok()) {
    state_.End(opening.failure());
    return false;
  }
  switch (*opening) {
    case DocumentSource::Opening::kReady:
      if (PrintDocument(source, heading)) return true;
      state_.Failed();
      return false;
    case DocumentSource::Opening::kRefused:
      state_.Failed(source.Problem());
      return false;
    case DocumentSource::Opening::kNotDocument:
      break;
  }
  // Piped input: no document begins here. A WordPerfect file of another
  // kind (graphics, printer resources, keyboards) holds no text to show.
  if (!plain) return false;
  if (source.doc().wp_signature) {
    state_.Failed(source.Problem());
    return false;
  }
  ByteReader& reader = source.reader();
  bool failed = false;
  if (!LooksLikeText(reader, failed)) {
    if (failed) {
      state_.End(IoFailure(source.name(), reader.last_error()));
    } else {
      state_.Failed(source.name() + std::string(kBinaryFile));
    }
    return false;
  }
  WriteLine(stderr, source.Problem());
  printer_.BeginFile(heading);
  int error = 0;
  if (!printer_.CopyPlain(reader, error)) {
    state_.End(IoFailure(source.name(), error));
    return false;
  }
  printer_.EndFile();
  return !OutputFailed();
}

void Printer::PrintFile(const std::string& name, bool headings) {
  OpenedDocumentFile opened = OpenDocumentFile(name);
  if (opened.status != OpenedDocumentFile::Status::kOpened) {
    state_.Failed(OpenProblem(opened, name));
    return;
  }
  if (output_is_file_ && opened.device == output_device_ && opened.inode == output_inode_) {
    // Copied into itself while it is written, it would grow without end.
    state_.Failed(name + std::string(kInputIsOutput));
    return;
  }
  File& file = opened.file;
  const std::int64_t size = file.Size();
  if (size < 0) {
    state_.End(IoFailure(name, file.last_error()));
    return;
  }
  PositionedReader reader(file.fd());
  DocumentSource source(name, reader, 0, static_cast<std::uint64_t>(size), FileDate(file.fd()),
                        false);
  Print(source, headings ? std::string_view(name) : std::string_view(), true);
}

PipedVisit Printer::VisitPiped(ByteReader& stream, std::uint64_t size, SummaryDate date,
                               std::uint64_t start) {
  PipedVisit visit;
  visit.next_document_offset = start + sizeof kSignature;
  DocumentSource source(PipedDocumentName(piped_documents_ + 1, several_piped_), stream, start,
                        size, date, true);
  const bool whole =
      Print(source, several_piped_ ? std::string_view(source.name()) : std::string_view(), false);
  // A signature that begins no document is passed by unnamed.
  if (source.doc().status == DocumentStatus::kNotDocument) return visit;
  ++piped_documents_;
  if (state_.stop) {
    visit.stop = true;
    return visit;
  }
  if (source.doc().status == DocumentStatus::kReady) {
    visit.next_document_offset = source.NextDocumentOffset(renderer_, whole);
  }
  return visit;
}

void Printer::PrintPiped() {
  PipedStream piped = OpenPipedInput();
  switch (piped.status) {
    case PipedStream::Status::kReady:
      break;
    case PipedStream::Status::kNothingPiped:
      state_.Failed(kNothingPiped);
      return;
    case PipedStream::Status::kCopyFailed:
      state_.End(IoFailure("standard input", piped.error));
      return;
  }
  const std::int64_t size = piped.file.Size();
  if (size < 0) {
    state_.End(IoFailure("standard input", piped.file.last_error()));
    return;
  }
  PositionedReader stream(piped.file.fd());
  const SummaryDate date = FileDate(piped.file.fd());
  several_piped_ = SeveralPipedDocuments(stream, static_cast<std::uint64_t>(size));
  const PipedResult result = DrivePipedInput(stream, [&](std::uint64_t start) {
    return VisitPiped(stream, static_cast<std::uint64_t>(size), date, start);
  });
  switch (result.status) {
    case PipedResult::Status::kDone:
      // Signatures, but not one of them began a document.
      if (piped_documents_ == 0 && !state_.stop) state_.Failed(kNoWpFilesPiped);
      break;
    case PipedResult::Status::kNoDocument:
      state_.Failed(kNoWpFilesPiped);
      break;
    case PipedResult::Status::kReadFailed:
      state_.End(IoFailure("standard input", result.error));
      break;
  }
}

// The names of a list, literally, in their order, as they arrive; one is
// read ahead, so that whether the run prints more than one document is
// known before the first is printed.
class ListedNames {
 public:
  ListedNames(const std::string& source, RunState& state) : state_(state) {
    Result<NameList> list = NameList::Open(source);
    if (!list.ok()) {
      WriteLine(stderr, list.failure().message);
      state_.Failed();
      return;
    }
    list_.emplace(std::move(*list));
    ahead_ = Read();
  }

  // Whether a name is still to come.
  bool more() const { return ahead_.has_value(); }

  // Prints every name; `before` documents were named on the command line.
  void PrintAll(Printer& printer, std::size_t before) {
    std::optional<std::string> current = std::move(ahead_);
    ahead_ = current ? Read() : std::nullopt;
    const bool headings = current && (before > 0 || ahead_.has_value());
    while (current && !state_.stop) {
      printer.PrintFile(*current, headings);
      current = std::move(ahead_);
      ahead_ = current ? Read() : std::nullopt;
    }
  }

 private:
  std::optional<std::string> Read() {
    if (!list_) return std::nullopt;
    Result<std::optional<std::string>> name = list_->Next();
    if (name.ok()) return std::move(*name);
    WriteLine(stderr, name.failure().message);
    state_.Failed();
    list_.reset();
    return std::nullopt;
  }

  RunState& state_;
  std::optional<NameList> list_;
  std::optional<std::string> ahead_;
};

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

struct TextCapture::Impl {
  RunState state;
  std::unique_ptr<Printer> printer;
};

TextCapture::TextCapture(const Settings& settings) : impl_(std::make_unique<Impl>()) {
  impl_->printer = std::make_unique<Printer>(settings, impl_->state, -1);
}

TextCapture::~TextCapture() = default;

bool TextCapture::Print(DocumentSource& source, std::string& text, std::string& problem) {
  impl_->state = RunState();
  const bool whole = impl_->printer->PrintOpened(source);
  text = impl_->printer->TakeText();
  if (!whole)
    problem = source.text_missing() ? source.Problem() : CannotShowPastHere(source.name());
  return whole && !impl_->state.stop;
}

int Run(FileSystem& fs, std::span<const std::string> args) {
  Settings settings;
  const ConfigReadResult config = ReadConfiguration(fs, settings);
  if (config.error != 0) {
    RunState state;
    state.End(IoFailure(config.name, config.error));
    return state.status;
  }
  if (config.too_long) {
    WriteLine(stderr, config.name + std::string(kConfigTooLong));
    return 1;
  }
  if (config.options.outcome != OptionOutcome::kApplied) {
    return OptionStop(config.options, settings);
  }
  std::vector<std::string> specs;
  const OptionsResult options = ApplyCommandLine(fs, args, settings, specs);
  if (options.outcome != OptionOutcome::kApplied) return OptionStop(options, settings);

  const bool listed = settings.files_from.has_value();
  const bool piped = specs.empty() && !listed && StandardInputIsPiped();
  if (settings.output_dir && settings.format != OutputFormat::kHtml) {
    WriteLine(stderr, "-o DIR is for --format=html");
    return 1;
  }
  // A document format is written wherever standard output goes.
  if (settings.format != OutputFormat::kText && (piped || listed || !specs.empty())) {
    return RunExport(fs, settings, specs, piped);
  }
  // On a terminal the viewer takes over the screen; otherwise it prints.
  if (StandardOutputIsTerminal()) {
    if (listed) {
      WriteLine(stderr, "--files0-from prints: redirect standard output to use it");
      return 1;
    }
    return RunInteractive(fs, settings, specs, piped);
  }
  if (specs.empty() && !piped && !listed) return OptionStop({OptionOutcome::kHelp, {}}, settings);

  RunState state;
  // The renderer's page and window are large: keep them off the stack.
  const auto printer = std::make_unique<Printer>(settings, state);
  if (piped) {
    printer->PrintPiped();
  } else {
    // The files of every specification are known first: with more than
    // one, each is headed by its name.
    struct Named {
      const std::string* bad_spec = nullptr;
      std::vector<std::string> files;
    };
    std::vector<Named> named;
    std::size_t files = 0;
    for (const std::string& spec : specs) {
      const CheckedSpec checked = CheckFileSpec(fs, spec);
      if (!checked.valid) {
        named.push_back({&spec, {}});
        continue;
      }
      named.push_back({nullptr, MatchingFiles(fs, checked)});
      files += named.back().files.size();
    }
    // With a list as well, its first name is known before the first
    // document is printed: every document of the run is headed when there
    // is more than one, wherever they come from.
    std::optional<ListedNames> list;
    if (listed) list.emplace(*settings.files_from, state);
    const bool headings = files > 1 || (files == 1 && list && list->more());
    for (const Named& item : named) {
      if (state.stop) break;
      if (item.bad_spec != nullptr) state.Failed(std::string(kBadSpec) + *item.bad_spec);
      for (const std::string& name : item.files) {
        if (state.stop) break;
        printer->PrintFile(name, headings);
      }
    }
    if (list && !state.stop) list->PrintAll(*printer, files);
  }
  printer->Finish();
  return state.status;
}

}  // namespace wp::quorvel
