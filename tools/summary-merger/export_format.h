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
#include "tools/summary-merger/merge_format.h"

namespace wp::garnelot {

using wp::Base64;
using wp::IsoUtcTime;

enum class OutputFormat { kMerge, kCsv, kJsonLines };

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
  std::string version;  // "5.0", "5.1" or "6.0"
  std::vector<std::string> warnings;
  // Base64 of the exact bytes of the full path, when they are not valid
  // UTF-8.
  std::optional<std::string> path_bytes;
};

// 1993-05-07; nothing when the month or the day is out of range.
std::optional<std::string> IsoDate(unsigned year, unsigned month, unsigned day);
// The date (and time, when it holds one) of a 5.1 creation-date text such
// as "11-03-91 04:12p": 1991-11-03T16:12; nothing when the text is not of
// that form.
std::optional<std::string> IsoDateOfWp5Text(std::string_view text);

// The fixed facts: names split as in the merge file, made valid UTF-8.
ExportRecord StartExportRecord(const RecordFacts& facts, std::int64_t mtime);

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
// `top_of_file` as for NeedsWp5TopOfFile. With a summary its layout gives
// the version; without one the version is left as the caller set it.
void FillWp5Fields(const RecordFacts& facts, const Wp5Summary* summary,
                   const std::vector<int>& ids, const AbstractChoice& choice, ByteSpan top_of_file,
                   ExportRecord& record);

// The header row, every name quoted, CRLF.
std::string CsvHeader(const std::vector<int>& ids);
// One row: every field quoted with its quotes doubled, CRLF at the end;
// a line end inside a field stays inside its quotes.
void AppendCsvRecord(const ExportRecord& record, Bytes& out);
// Writes records as JSON objects, one a line. It keeps the object of the
// last record and fills the next one into it, so that the keys, the same
// for every record of a run, are made once.
class JsonLinesWriter {
 public:
  explicit JsonLinesWriter(std::vector<int> ids);
  ~JsonLinesWriter();
  JsonLinesWriter(const JsonLinesWriter&) = delete;
  JsonLinesWriter& operator=(const JsonLinesWriter&) = delete;
  // One object and "\n". The record's texts are moved into it.
  void Append(ExportRecord&& record, Bytes& out);

 private:
  struct Object;
  std::vector<int> ids_;
  std::unique_ptr<Object> object_;
};

}  // namespace wp::garnelot
