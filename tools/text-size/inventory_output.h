// Kestrand's machine-readable reports: one record per WordPerfect file, as
// a JSON object on a line of its own or as a CSV row under a header row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "formats/file_header.h"
#include "formats/inventory.h"

namespace wp::kestrand {

enum class ReportFormat { kText, kJsonLines, kCsv };

// One record: a file's header and inventory, or the reason it could not
// be read.
struct InventoryRecord {
  std::string path;  // the bytes of the name, as found or as listed
  std::int64_t mtime = 0;
  FileHeader header;
  FileInventory inventory;
  std::optional<std::string> error;  // set: nothing else but the path holds
};

// The JSON object and "\n".
std::string JsonRecordLine(const InventoryRecord& record);
// The header row of the CSV output, CRLF-ended.
std::string CsvHeaderRow();
// One CSV row, CRLF-ended; lists (summary fields, warnings) joined by "; ".
std::string CsvRecordRow(const InventoryRecord& record);

}  // namespace wp::kestrand
