#include "viewer/shell/export_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

#include "formats/charset.h"
#include "formats/file_header.h"
#include "formats/index_area.h"
#include "formats/summary.h"
#include "formats/summary_text.h"
#include "formats/wp5_prefix.h"
#include "runtime/file.h"
#include "runtime/name_list.h"
#include "runtime/summary_fields.h"
#include "runtime/terminal_text.h"
#include "viewer/render/markup_text.h"
#include "viewer/render/summary_page.h"
#include "viewer/shell/document.h"
#include "viewer/shell/document_export.h"
#include "viewer/shell/input_selection.h"
#include "viewer/shell/page_printer.h"

namespace wp::quorvel {
namespace {

constexpr std::string_view kIndexName = "index.html";
constexpr std::string_view kHtmlOneDocument =
    "--format=html writes one document to standard output: use -o DIR for several";

void WriteLine(std::string_view text) {
  WriteTextLine(stderr, text);
  std::fflush(stderr);
}

ByteSpan AsBytes(std::string_view text) {
  return ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The summary fields of a document, empty when it has none or it cannot
// be read.
NamedFields SummaryFieldsOf(const DocumentSource& source) {
  const PreparedDocument& doc = source.doc();
  Bytes packet;
  if (doc.wp6) {
    if (!doc.summary6 || doc.summary6->size <= 0) return {};
    const auto size =
        std::min<std::size_t>(static_cast<std::size_t>(doc.summary6->size), kSummaryReadLimit);
    if (!ReadAt(source.reader(), source.document_start() + doc.summary6->offset, size, packet)) {
      return {};
    }
    return Wp6SummaryFields(packet);
  }
  if (!doc.summary5 || doc.summary5->status != Wp5SummaryStatus::kFound) return {};
  const auto size = std::min<std::size_t>(doc.summary5->length, kSummaryReadLimit);
  if (!ReadAt(source.reader(), source.document_start() + doc.summary5->offset, size, packet)) {
    return {};
  }
  return Wp5SummaryFields(ReadWp5Summary(packet));
}

// `text` as valid UTF-8 with every control character U+FFFD: a name in a
// page or a record.
std::string CleanName(std::string_view text) {
  std::string valid = ToValidUtf8(AsBytes(text));
  std::string out;
  for (std::size_t at = 0; at < valid.size();) {
    const Utf8Sequence seq = DecodeUtf8At(valid, at);
    char32_t c = seq.length == 0 ? char32_t{0xFFFD} : seq.value;
    at += seq.length == 0 ? 1 : seq.length;
    if (c < 0x20 || c == 0x7F || IsC1Control(c)) c = 0xFFFD;
    AppendUtf8(out, c);
  }
  return out;
}

// A file name's last component.
std::string BaseName(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The name of a page for document `name`: its base name and ".html",
// characters other than letters, digits, '.', '-' and '_' as '_'.
std::string PageNameOf(const std::string& name) {
  std::string page;
  for (char c : BaseName(name)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    page.push_back(plain ? c : '_');
  }
  if (page.empty() || page.front() == '.') page.insert(page.begin(), '_');
  return page + ".html";
}

class ExportRun {
 public:
  ExportRun(const Settings& settings) : settings_(settings), sink_(STDOUT_FILENO) {}

  int status() const { return status_; }
  bool stop() const { return stop_; }
  void Failed(std::string_view line) {
    if (!line.empty()) WriteLine(line);
    if (status_ == 0) status_ = 1;
  }
  void End(const Failure& failure) {
    const bool named = failure.error_number == 0 && !failure.file.empty();
    WriteLine(named ? failure.file + ": " + failure.message : failure.message);
    status_ = failure.exit_status;
    stop_ = true;
  }

  // Checks the output folder before any page is made.
  bool PrepareFolder() {
    if (!settings_.output_dir) return true;
    const std::string& dir = *settings_.output_dir;
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
      End(IoFailure(dir, errno));
      return false;
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      Failed(dir + ": not a folder");
      stop_ = true;
      return false;
    }
    if (!settings_.overwrite && ::access(PathIn(kIndexName).c_str(), F_OK) == 0) {
      Failed(PathIn(kIndexName) + ": exists (--overwrite replaces it)");
      stop_ = true;
      return false;
    }
    return true;
  }

  void Document(DocumentSource& source, bool headings);
  // The documents piped into standard input, in their order.
  void Piped();
  // A file that could not be opened: its line, or its error record.
  void Unreadable(const std::string& name, const std::string& line) {
    if (settings_.format == OutputFormat::kJsonLines) {
      ErrorRecord(name, line);
    } else {
      Failed(line);
    }
  }
  void Finish();

 private:
  std::string PathIn(std::string_view file) const {
    std::string path = *settings_.output_dir;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path + std::string(file);
  }
  // Writes the document as `markup` to standard output; false when a read
  // failed.
  bool ToOutput(DocumentSource& source, ExportMarkup markup, const NamedFields& fields);
  void Html(DocumentSource& source, const NamedFields& fields);
  void JsonLine(DocumentSource& source, const NamedFields& fields);
  void ErrorRecord(const std::string& name, const std::string& error);
  bool WriteFile(const std::string& path, const std::string& text);
  bool OutputFailed();
  ExportInfo InfoOf(const DocumentSource& source, const NamedFields& fields) const;

  // Keeps where the text of the document just written ended.
  void Exported(const ExportedDocument& exported) { text_end_ = exported.text_end; }

  const Settings& settings_;
  OutputSink sink_;
  std::uint64_t text_end_ = 0;
  std::unique_ptr<TextCapture> text_;
  bool printed_ = false;
  int status_ = 0;
  bool stop_ = false;
  // -o DIR: the pages written, as (document name, page name).
  std::vector<std::pair<std::string, std::string>> pages_;
  std::set<std::string> page_names_;
};

ExportInfo ExportRun::InfoOf(const DocumentSource& source, const NamedFields& fields) const {
  ExportInfo info;
  info.title = CleanName(source.name());
  for (const auto& [name, value] : fields) {
    if (name == SummaryFieldNames(wp5_summary_fields::kDescriptiveName) && !value.empty()) {
      info.title = value;
    }
  }
  info.fields = fields;
  info.show_sections = settings_.show_sections;
  return info;
}

bool ExportRun::OutputFailed() {
  if (!sink_.failed()) return false;
  if (!stop_) {
    if (sink_.error() == EPIPE) {
      status_ = 1;
      stop_ = true;
    } else {
      End(IoFailure("standard output", sink_.error()));
    }
  }
  return true;
}

void ExportRun::Finish() {
  sink_.Flush();
  OutputFailed();
  if (!settings_.output_dir || stop_) return;
  std::string index =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Documents</title>\n"
      "<meta name=\"generator\" content=\"quorvel\">\n</head>\n<body>\n<h1>Documents</h1>\n<ul>\n";
  for (const auto& [name, page] : pages_) {
    // Page names hold only characters that need no escaping in a link.
    index += "<li><a href=\"" + page + "\">" + HtmlEscaped(CleanName(name)) + "</a></li>\n";
  }
  index += "</ul>\n</body>\n</html>\n";
  WriteFile(PathIn(kIndexName), index);
}

bool ExportRun::WriteFile(const std::string& path, const std::string& text) {
  // A page replaced is removed and made anew: a file truncated and written
  // again is written through to the disk when it is closed (as ext4 does),
  // which would make a run over an existing folder many times slower.
  if (settings_.overwrite && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
    End(IoFailure(path, errno));
    return false;
  }
  File file(OpenAnyLength(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_EXCL, 0666));
  if (!file.is_open()) {
    if (errno == EEXIST) {
      Failed(path + ": exists (--overwrite replaces it)");
    } else {
      End(IoFailure(path, errno));
    }
    return false;
  }
  if (!file.Write(AsBytes(text)) || !file.Close()) {
    End(IoFailure(path, file.last_error()));
    return false;
  }
  return true;
}

bool ExportRun::ToOutput(DocumentSource& source, ExportMarkup markup, const NamedFields& fields) {
  const std::function<void(std::string&)> drain = [this](std::string& text) {
    sink_.buffer() += text;
    text.clear();
    sink_.Commit();
  };
  const ExportedDocument exported = ExportDocument(source, markup, InfoOf(source, fields), drain);
  Exported(exported);
  return exported.read;
}

void ExportRun::Html(DocumentSource& source, const NamedFields& fields) {
  if (!settings_.output_dir) {
    if (!ToOutput(source, ExportMarkup::kHtml, fields)) {
      End(IoFailure(source.name(), source.reader().last_error()));
    }
    OutputFailed();
    return;
  }
  ExportedDocument exported = ExportDocument(source, ExportMarkup::kHtml, InfoOf(source, fields));
  Exported(exported);
  std::string& out = exported.out;
  if (!exported.read) {
    End(IoFailure(source.name(), source.reader().last_error()));
    return;
  }
  std::string page = PageNameOf(source.name());
  for (int n = 2; page_names_.count(page) != 0 || page == kIndexName; ++n) {
    page = PageNameOf(source.name());
    page.insert(page.size() - 5, "-" + std::to_string(n));
  }
  page_names_.insert(page);
  if (WriteFile(PathIn(page), out)) pages_.emplace_back(source.name(), page);
}

void ExportRun::ErrorRecord(const std::string& name, const std::string& error) {
  nlohmann::ordered_json j;
  j["name"] = CleanName(name);
  j["error"] = error;
  sink_.buffer() += j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  sink_.buffer() += "\n";
  sink_.Commit();
  OutputFailed();
  if (status_ == 0) status_ = 1;
}

void ExportRun::JsonLine(DocumentSource& source, const NamedFields& fields) {
  if (!text_) text_ = std::make_unique<TextCapture>(settings_);
  std::string text;
  std::string problem;
  if (!text_->Print(source, text, problem)) {
    ErrorRecord(source.name(), problem.empty() ? "cannot be read" : problem);
    return;
  }
  ExportedDocument exported = ExportDocument(
      source, settings_.with_markdown ? ExportMarkup::kMarkdown : ExportMarkup::kNone,
      InfoOf(source, fields));
  Exported(exported);
  if (!exported.read) {
    ErrorRecord(source.name(), std::strerror(source.reader().last_error()));
    return;
  }
  nlohmann::ordered_json j;
  j["name"] = CleanName(source.name());
  j["version"] = std::string(NameVersion(source.doc().header).label);
  nlohmann::ordered_json summary = nlohmann::ordered_json::object();
  for (const auto& [name, value] : fields) summary[name] = value;
  j["summary"] = std::move(summary);
  j["pages"] = exported.pages;
  j["text"] = std::move(text);
  if (settings_.with_markdown) j["markdown"] = std::move(exported.out);
  sink_.buffer() += j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  sink_.buffer() += "\n";
  sink_.Commit();
  OutputFailed();
}

void ExportRun::Document(DocumentSource& source, bool headings) {
  const Result<DocumentSource::Opening> opening = source.Open();
  if (!opening.ok()) {
    if (settings_.format == OutputFormat::kJsonLines) {
      ErrorRecord(source.name(), opening.failure().message);
      return;
    }
    End(opening.failure());
    return;
  }
  // A signature in piped input that begins no document is passed by.
  if (source.piped() && *opening == DocumentSource::Opening::kNotDocument) return;
  if (*opening != DocumentSource::Opening::kReady || source.text_missing()) {
    const std::string problem = source.Problem();
    if (settings_.format == OutputFormat::kJsonLines) {
      ErrorRecord(source.name(), problem);
    } else {
      Failed(problem);
    }
    return;
  }
  const NamedFields fields = SummaryFieldsOf(source);
  switch (settings_.format) {
    case OutputFormat::kHtml:
      Html(source, fields);
      return;
    case OutputFormat::kJsonLines:
      JsonLine(source, fields);
      return;
    default:
      break;
  }
  std::string& out = sink_.buffer();
  if (headings) {
    if (printed_) out += "\n";
    out += "==> " + MarkdownEscaped(CleanName(source.name())) + " <==\n\n";
  }
  printed_ = true;
  if (!ToOutput(source, ExportMarkup::kMarkdown, fields)) {
    End(IoFailure(source.name(), source.reader().last_error()));
  }
  OutputFailed();
}

void ExportRun::Piped() {
  PipedStream piped = OpenPipedInput();
  switch (piped.status) {
    case PipedStream::Status::kReady:
      break;
    case PipedStream::Status::kNothingPiped:
      Failed(kNothingPiped);
      return;
    case PipedStream::Status::kCopyFailed:
      End(IoFailure("standard input", piped.error));
      return;
  }
  const std::int64_t signed_size = piped.file.Size();
  if (signed_size < 0) {
    End(IoFailure("standard input", piped.file.last_error()));
    return;
  }
  const auto size = static_cast<std::uint64_t>(signed_size);
  PositionedReader stream(piped.file.fd());
  const SummaryDate date = FileDate(piped.file.fd());
  const bool several = SeveralPipedDocuments(stream, size);
  if (settings_.format == OutputFormat::kHtml && !settings_.output_dir && several) {
    Failed(kHtmlOneDocument);
    return;
  }
  if (!PrepareFolder()) return;
  int documents = 0;
  const PipedResult result = DrivePipedInput(stream, [&](std::uint64_t start) {
    PipedVisit visit;
    visit.next_document_offset = start + sizeof kSignature;
    DocumentSource source(PipedDocumentName(documents + 1, several), stream, start, size, date,
                          true);
    text_end_ = 0;
    Document(source, several);
    if (source.doc().status == DocumentStatus::kNotDocument) return visit;
    ++documents;
    visit.stop = stop_;
    if (source.doc().status == DocumentStatus::kReady && text_end_ > start) {
      visit.next_document_offset = text_end_;
    }
    return visit;
  });
  switch (result.status) {
    case PipedResult::Status::kDone:
      if (documents == 0 && !stop_) Failed(kNoWpFilesPiped);
      break;
    case PipedResult::Status::kNoDocument:
      Failed(kNoWpFilesPiped);
      break;
    case PipedResult::Status::kReadFailed:
      End(IoFailure("standard input", result.error));
      break;
  }
}

}  // namespace

int RunExport(FileSystem& fs, const Settings& settings, std::span<const std::string> specs,
              bool piped) {
  ExportRun run(settings);
  if (piped) {
    run.Piped();
    run.Finish();
    return run.status();
  }
  // The names first: HTML without a folder takes one document only.
  std::vector<std::string> names;
  for (const std::string& spec : specs) {
    const CheckedSpec checked = CheckFileSpec(fs, spec);
    if (!checked.valid) {
      run.Failed(std::string(kBadSpec) + spec);
      continue;
    }
    for (std::string& name : MatchingFiles(fs, checked)) names.push_back(std::move(name));
  }
  if (settings.files_from) {
    Result<NameList> list = NameList::Open(*settings.files_from);
    if (!list.ok()) {
      run.Failed(list.failure().message);
      return run.status();
    }
    for (;;) {
      Result<std::optional<std::string>> name = list->Next();
      if (!name.ok()) {
        run.Failed(name.failure().message);
        break;
      }
      if (!*name) break;
      names.push_back(std::move(**name));
    }
  }
  if (settings.format == OutputFormat::kHtml && !settings.output_dir && names.size() > 1) {
    WriteLine(kHtmlOneDocument);
    return 1;
  }
  if (!run.PrepareFolder()) return run.status();
  for (const std::string& name : names) {
    if (run.stop()) break;
    OpenedDocumentFile opened = OpenDocumentFile(name);
    if (opened.status != OpenedDocumentFile::Status::kOpened) {
      run.Unreadable(name, OpenProblem(opened, name));
      continue;
    }
    const std::int64_t size = opened.file.Size();
    if (size < 0) {
      run.End(IoFailure(name, opened.file.last_error()));
      break;
    }
    PositionedReader reader(opened.file.fd());
    DocumentSource source(name, reader, 0, static_cast<std::uint64_t>(size),
                          FileDate(opened.file.fd()), false);
    run.Document(source, names.size() > 1);
  }
  run.Finish();
  return run.status();
}

}  // namespace wp::quorvel
