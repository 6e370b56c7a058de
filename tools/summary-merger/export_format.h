// The records of the CSV and JSON Lines outputs: the fixed facts of a file,
// the wanted summary fields of a 6.0 or 5.x document as UTF-8 text under
// their names, the document's version and the warnings about a damaged
// summary; and the bytes of both formats. Pure: facts in, bytes out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/bytes.h"
#include "formats/summary.h"
#include "runtime/export_text.h"
#include "runtime/summary_fields.h"
#include "tools/summary-merger/merge_format.h"
#include "tools/summary-merger/output_format.h"

namespace wp::garnelot {

using wp::Base64;
using wp::IsoUtcTime;

// Abstract (when wanted) first, then the wanted fields 2 to 51 in
// identifier order: the order of the fields in a record.
std::vector<int> ExportFieldIds(const WantedFields& wanted);

struct ExportRecord {
  // Valid UTF-8; bytes of a name that are not become U+FFFD.
  std::string volume;
  std::string folder;  // ending with "/"
  std::string name;
  std::string extension;
  std::uint64_t size = 0;
  std::string mtime;  // ISO 8601, UTC
  // One entry per ExportFieldIds identifier; nothing when the document has
  // no such field.
  std::vector<std::optional<std::string>> fields;
  std::string version;  // "5.0", "5.1", "6.0" or "6.1+" (NameVersion)
  std::vector<std::string> warnings;
  // Base64 of the exact bytes of the full path, when they are not valid
  // UTF-8.
  std::optional<std::string> path_bytes;
};

// Dates of summary fields, in ISO 8601 (runtime/summary_fields.h).
using wp::IsoDate;
using wp::IsoDateOfWp5Text;

// The fixed facts: names split as in the merge file, made valid UTF-8.
ExportRecord StartExportRecord(const RecordFacts& facts, std::int64_t mtime);

// The whole record of one document: the fixed facts, its version, the
// warnings found while reading it, then the fields and their warnings.
ExportRecord MakeExportRecord(DocumentRecord&& document, const RecordChoice& choice);

// The fields of a 6.0 document (`summary` null when it has none).
// `top_of_file` is the first block of the document area, looked at only
// when NeedsTopOfFile.
void FillWp6Fields(const RecordFacts& facts, const LoadedSummary* summary,
                   const std::vector<int>& ids, const AbstractChoice& choice, ByteSpan top_of_file,
                   ExportRecord& record);

// Whether the record of a 5.x document takes its top-of-file text.
bool NeedsWp5TopOfFile(const RecordFacts& facts, const Wp5Summary* summary,
                       const WantedFields& wanted, const AbstractChoice& choice);
// The fields of a 5.x document (`summary` null when it has none);
// `top_of_file` as for NeedsWp5TopOfFile.
void FillWp5Fields(const RecordFacts& facts, const Wp5Summary* summary, const std::vector<int>& ids,
                   const AbstractChoice& choice, ByteSpan top_of_file, ExportRecord& record);

// The header row, every name quoted, CRLF.
std::string CsvHeader(const std::vector<int>& ids);
// One row: every field quoted with its quotes doubled, CRLF at the end;
// a line end inside a field stays inside its quotes.
void AppendCsvRecord(const ExportRecord& record, Bytes& out);
// Writes records as JSON objects, one a line. It keeps the object of the
// last record and fills the next one into it, so that the keys, the same
// for every record of a run, are made once.
class JsonLinesBytes {
 public:
  explicit JsonLinesBytes(std::vector<int> ids);
  ~JsonLinesBytes();
  JsonLinesBytes(const JsonLinesBytes&) = delete;
  JsonLinesBytes& operator=(const JsonLinesBytes&) = delete;
  // One object and "\n". The record's texts are moved into it.
  void Append(ExportRecord&& record, Bytes& out);

 private:
  struct Object;
  std::vector<int> ids_;
  std::unique_ptr<Object> object_;
};

}  // namespace wp::garnelot
