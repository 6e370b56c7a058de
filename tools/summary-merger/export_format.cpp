#include "tools/summary-merger/export_format.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "formats/summary_text.h"
#include "runtime/summary_fields.h"

namespace wp::garnelot {
namespace {

constexpr std::size_t kWp5TopOfFileChars = kTopOfFileLimit;
constexpr std::string_view kPasswordWarning = "password-protected: the summary is not read";
constexpr std::string_view kWarningSeparator = "; ";

using namespace wp5_summary_fields;

ByteSpan AsBytes(std::string_view text) {
  return ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string Utf8Of(std::string_view bytes) {
  return ToValidUtf8(AsBytes(bytes));
}

std::string Wp6TopOfFile(ByteSpan block) {
  Bytes merge_text;
  TopOfFileText(block, merge_text);
  return Wp6TextToUtf8(merge_text);
}

bool ChooseWp5TopOfFile(const RecordFacts& facts, const Wp5Summary* summary,
                        const AbstractChoice& choice) {
  if (facts.password_protected) return false;
  if (summary == nullptr) return choice.top_for_missing;
  const bool blank = summary->abstract.empty() || summary->abstract[0] == 0;
  return choice.replace_abstract || (choice.top_if_blank && blank);
}

void AppendText(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<int> ExportFieldIds(const WantedFields& wanted) {
  std::vector<int> ids;
  for (int id = 1; id <= kSummaryFieldCount; ++id) {
    if (wanted[static_cast<std::size_t>(id)]) ids.push_back(id);
  }
  return ids;
}

ExportRecord StartExportRecord(const RecordFacts& facts, std::int64_t mtime) {
  ExportRecord r;
  const std::size_t dot = facts.entry_name.find('.');
  r.volume = Utf8Of(facts.volume_label);
  r.folder = Utf8Of(facts.directory);
  r.name = Utf8Of(std::string_view(facts.entry_name).substr(0, dot));
  r.extension = dot == std::string::npos ? "" : Utf8Of(facts.entry_name.substr(dot + 1));
  r.size = facts.size;
  r.mtime = IsoUtcTime(mtime);
  const std::string path = facts.directory + facts.entry_name;
  if (!IsValidUtf8(AsBytes(path))) r.path_bytes = Base64(AsBytes(path));
  return r;
}

ExportRecord MakeExportRecord(DocumentRecord&& document, const RecordChoice& choice) {
  ExportRecord record = StartExportRecord(document.facts, document.mtime);
  record.version = document.version.label;
  record.warnings = std::move(document.warnings);
  if (document.version.generation == WpGeneration::kWp5) {
    FillWp5Fields(document.facts, document.wp5, choice.ids, choice.abstract, document.top_of_file,
                  record);
  } else {
    FillWp6Fields(document.facts, document.wp6, choice.ids, choice.abstract, document.top_of_file,
                  record);
  }
  return record;
}

void FillWp6Fields(const RecordFacts& facts, const LoadedSummary* summary,
                   const std::vector<int>& ids, const AbstractChoice& choice, ByteSpan top_of_file,
                   ExportRecord& record) {
  if (facts.password_protected) record.warnings.emplace_back(kPasswordWarning);
  if (summary != nullptr && summary->stopped_early) {
    record.warnings.emplace_back("summary records end at a damaged record");
  }
  if (summary != nullptr && summary->unknown_identifiers > 0) {
    record.warnings.push_back(std::to_string(summary->unknown_identifiers) +
                              " summary records with a field number outside 1 to 51 left out");
  }
  for (int id : ids) {
    std::optional<std::string> value;
    if (id == kSummaryAbstract) {
      switch (ChooseAbstract(facts, summary, choice)) {
        case AbstractText::kTopOfFile:
          value = Wp6TopOfFile(top_of_file);
          break;
        case AbstractText::kStored:
          value = Wp6SummaryFieldText(summary->packet, *summary->fields[kSummaryAbstract],
                                      record.warnings);
          break;
        default:
          break;
      }
    } else if (summary != nullptr) {
      if (const auto& field = summary->fields[static_cast<std::size_t>(id)]) {
        value = Wp6SummaryFieldText(summary->packet, *field, record.warnings);
      }
    }
    record.fields.push_back(std::move(value));
  }
}

bool NeedsWp5TopOfFile(const RecordFacts& facts, const Wp5Summary* summary,
                       const WantedFields& wanted, const AbstractChoice& choice) {
  return wanted[kSummaryAbstract] && ChooseWp5TopOfFile(facts, summary, choice);
}

void FillWp5Fields(const RecordFacts& facts, const Wp5Summary* summary, const std::vector<int>& ids,
                   const AbstractChoice& choice, ByteSpan top_of_file, ExportRecord& record) {
  if (facts.password_protected) record.warnings.emplace_back(kPasswordWarning);
  for (int id : ids) {
    std::optional<std::string> value;
    if (id == kSummaryAbstract && ChooseWp5TopOfFile(facts, summary, choice)) {
      value = Wp5TextToUtf8(top_of_file, kWp5TopOfFileChars);
    } else if (summary != nullptr) {
      value = Wp5SummaryFieldText(*summary, id, record.warnings);
    }
    record.fields.push_back(std::move(value));
  }
}

std::string CsvHeader(const std::vector<int>& ids) {
  std::string row;
  auto add = [&](std::string_view name) { AppendCsvField(name, row); };
  for (std::string_view name : {"volume", "folder", "name", "extension", "size", "mtime"})
    add(name);
  for (int id : ids) add(SummaryFieldNames(id));
  for (std::string_view name : {"version", "warnings", "path_bytes"}) add(name);
  row.append("\r\n");
  return row;
}

void AppendCsvRecord(const ExportRecord& record, Bytes& out) {
  std::string row;
  auto add = [&](std::string_view text) { AppendCsvField(text, row); };
  add(record.volume);
  add(record.folder);
  add(record.name);
  add(record.extension);
  add(std::to_string(record.size));
  add(record.mtime);
  for (const auto& field : record.fields) add(field ? *field : std::string());
  add(record.version);
  std::string warnings;
  for (const std::string& w : record.warnings) {
    if (!warnings.empty()) warnings.append(kWarningSeparator);
    warnings.append(w);
  }
  add(warnings);
  add(record.path_bytes ? *record.path_bytes : std::string());
  row.append("\r\n");
  AppendText(out, row);
}

struct JsonLinesBytes::Object {
  nlohmann::ordered_json json;
  std::vector<std::string> field_keys;
};

JsonLinesBytes::JsonLinesBytes(std::vector<int> ids)
    : ids_(std::move(ids)), object_(std::make_unique<Object>()) {
  for (int id : ids_) object_->field_keys.emplace_back(SummaryFieldNames(id));
}

JsonLinesBytes::~JsonLinesBytes() = default;

void JsonLinesBytes::Append(ExportRecord&& record, Bytes& out) {
  nlohmann::ordered_json& j = object_->json;
  j["volume"] = std::move(record.volume);
  j["folder"] = std::move(record.folder);
  j["name"] = std::move(record.name);
  j["extension"] = std::move(record.extension);
  j["size"] = record.size;
  j["mtime"] = std::move(record.mtime);
  for (std::size_t i = 0; i < object_->field_keys.size() && i < record.fields.size(); ++i) {
    if (record.fields[i]) {
      j[object_->field_keys[i]] = std::move(*record.fields[i]);
    } else {
      j[object_->field_keys[i]] = nullptr;
    }
  }
  j["version"] = std::move(record.version);
  j["warnings"] = std::move(record.warnings);
  // Only records whose path is not valid UTF-8 carry its bytes.
  if (record.path_bytes) {
    j["path_bytes"] = std::move(*record.path_bytes);
  } else {
    j.erase("path_bytes");
  }
  // Every text is valid UTF-8 already; the replacing handler keeps the
  // writer from ever failing on one that is not.
  AppendText(out, j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  out.push_back('\n');
}

}  // namespace wp::garnelot
