// The bridge from an opened document to the document writers: its text
// read through a window and decoded into events (6.0 packets on demand),
// written as Markdown or HTML, its pages counted. This file keeps the
// decoder's names away from the file-system interface's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "formats/byte_stream.h"
#include "runtime/summary_fields.h"
#include "viewer/shell/document_source.h"

namespace wp::quorvel {

enum class ExportMarkup : std::uint8_t { kNone, kMarkdown, kHtml };

struct ExportedDocument {
  std::string out;          // the Markdown or HTML (empty for kNone)
  std::uint64_t pages = 1;  // one, and one more after each page end
  bool read = true;         // false: a read failed (the reader says why)
  // Stream offset where the text ended: the stream's end, or for a piped
  // document the next signature, where the next document may begin.
  std::uint64_t text_end = 0;
};

// What the page says beside the text.
struct ExportInfo {
  std::string title;
  NamedFields fields;
  bool show_sections = false;
};

// The document of `source` (opened, ready, its text there) written as
// `markup`. With `drain`, the text written so far is handed to it now and
// then (and taken out of the result), so that a large document need not
// be held whole.
ExportedDocument ExportDocument(const DocumentSource& source, ExportMarkup markup,
                                const ExportInfo& info,
                                const std::function<void(std::string&)>& drain = {});

// Reads `size` bytes at `offset` (fewer at the end of the input); false
// when the reader fails.
bool ReadAt(ByteReader& reader, std::uint64_t offset, std::size_t size, Bytes& out);

}  // namespace wp::quorvel
