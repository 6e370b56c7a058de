// Print mode in a document format: Markdown, HTML pages or JSON Lines
// records, made by the document writers from the decoder's events, for
// the documents named, listed or piped.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "runtime/file_system.h"
#include "viewer/shell/document_source.h"
#include "viewer/shell/options.h"

namespace wp::quorvel {

// The text print mode writes for one document, kept in a string: the
// JSON Lines records carry it. One is kept for a whole run.
class TextCapture {
 public:
  explicit TextCapture(const Settings& settings);
  ~TextCapture();
  TextCapture(const TextCapture&) = delete;
  TextCapture& operator=(const TextCapture&) = delete;
  // The text of an opened document (Open said kReady), as quorvel prints
  // it alone. False when it could not be printed whole (or the run must
  // stop); `problem` then says why.
  bool Print(DocumentSource& source, std::string& text, std::string& problem);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The run of print mode for --format=markdown, html or jsonl: the
// documents of `specs` (or of --files0-from, or piped when `piped`), in
// order. Returns the exit status.
int RunExport(FileSystem& fs, const Settings& settings, std::span<const std::string> specs,
              bool piped);

}  // namespace wp::quorvel
