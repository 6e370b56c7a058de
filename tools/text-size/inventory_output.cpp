#include "tools/text-size/inventory_output.h"

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "formats/summary_text.h"
#include "runtime/export_text.h"

namespace wp::kestrand {
namespace {

constexpr std::string_view kListSeparator = "; ";
constexpr std::string_view kColumns[] = {
    "path",
    "size",
    "mtime",
    "product",
    "product_name",
    "file_type",
    "file_type_name",
    "major",
    "minor",
    "version",
    "password_protected",
    "prefix_size",
    "text_size",
    "packets",
    "summary",
    "summary_fields",
    "deleted_packet_bytes",
    "printer_data_bytes",
    "warnings",
    "error",
    "path_bytes",
};

ByteSpan AsBytes(std::string_view text) {
  return ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The name as valid UTF-8, and its exact bytes in base64 when it is not.
struct PathText {
  std::string text;
  std::optional<std::string> bytes;
};
PathText PathOf(const std::string& path) {
  if (IsValidUtf8(AsBytes(path))) return {path, std::nullopt};
  return {ToValidUtf8(AsBytes(path)), Base64(AsBytes(path))};
}

template <typename T>
nlohmann::ordered_json OrNull(const std::optional<T>& value) {
  if (value) return *value;
  return nullptr;
}

nlohmann::ordered_json NameOrNull(std::string_view name) {
  if (name.empty()) return nullptr;
  return std::string(name);
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out.append(kListSeparator);
    out.append(item);
  }
  return out;
}

template <typename T>
std::string CellOf(const std::optional<T>& value) {
  if (!value) return {};
  if constexpr (std::is_same_v<T, bool>) {
    return *value ? "true" : "false";
  } else {
    return std::to_string(*value);
  }
}

}  // namespace

std::string JsonRecordLine(const InventoryRecord& r) {
  nlohmann::ordered_json j;
  const PathText path = PathOf(r.path);
  j["path"] = path.text;
  if (path.bytes) j["path_bytes"] = *path.bytes;
  if (r.error) {
    j["error"] = *r.error;
  } else {
    const FileHeader& h = r.header;
    const FileInventory& inv = r.inventory;
    j["size"] = inv.size;
    j["mtime"] = IsoUtcTime(r.mtime);
    j["product"] = h.product_type;
    j["product_name"] = NameOrNull(ProductName(h.product_type));
    j["file_type"] = h.file_type;
    j["file_type_name"] = NameOrNull(FileTypeName(h.file_type));
    j["major"] = h.major_version;
    j["minor"] = h.minor_version;
    j["version"] = NameOrNull(NameVersion(h).label);
    j["password_protected"] = IsPasswordProtected(h);
    j["prefix_size"] = inv.prefix_size;
    j["text_size"] = inv.text_size;
    j["packets"] = OrNull(inv.packets);
    j["summary"] = OrNull(inv.summary);
    j["summary_fields"] = inv.summary_fields;
    j["deleted_packet_bytes"] = OrNull(inv.deleted_packet_bytes);
    j["printer_data_bytes"] = OrNull(inv.printer_data_bytes);
    j["warnings"] = inv.warnings;
  }
  // Texts from a file are made valid UTF-8 before they get here; the
  // replacing handler keeps the writer from failing on one that is not.
  std::string line = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  line.push_back('\n');
  return line;
}

std::string CsvHeaderRow() {
  std::string row;
  for (std::string_view column : kColumns) AppendCsvField(column, row);
  row.append("\r\n");
  return row;
}

std::string CsvRecordRow(const InventoryRecord& r) {
  const PathText path = PathOf(r.path);
  std::vector<std::string> cells;
  cells.reserve(std::size(kColumns));
  cells.push_back(path.text);
  if (r.error) {
    cells.resize(std::size(kColumns) - 2);
    cells.push_back(*r.error);
  } else {
    const FileHeader& h = r.header;
    const FileInventory& inv = r.inventory;
    cells.push_back(std::to_string(inv.size));
    cells.push_back(IsoUtcTime(r.mtime));
    cells.push_back(std::to_string(h.product_type));
    cells.emplace_back(ProductName(h.product_type));
    cells.push_back(std::to_string(h.file_type));
    cells.emplace_back(FileTypeName(h.file_type));
    cells.push_back(std::to_string(h.major_version));
    cells.push_back(std::to_string(h.minor_version));
    cells.emplace_back(NameVersion(h).label);
    cells.emplace_back(IsPasswordProtected(h) ? "true" : "false");
    cells.push_back(std::to_string(inv.prefix_size));
    cells.push_back(std::to_string(inv.text_size));
    cells.push_back(CellOf(inv.packets));
    cells.push_back(CellOf(inv.summary));
    cells.push_back(Joined(inv.summary_fields));
    cells.push_back(CellOf(inv.deleted_packet_bytes));
    cells.push_back(CellOf(inv.printer_data_bytes));
    cells.push_back(Joined(inv.warnings));
    cells.emplace_back();
  }
  cells.push_back(path.bytes.value_or(std::string()));
  std::string row;
  for (const std::string& cell : cells) AppendCsvField(cell, row);
  row.append("\r\n");
  return row;
}

}  // namespace wp::kestrand
