#include "tools/summary-merger/export_format.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "formats/summary_text.h"

namespace wp::garnelot {
namespace {

constexpr std::size_t kWp5TopOfFileChars = kTopOfFileLimit;
constexpr std::string_view kPasswordWarning = "password-protected: the summary is not read";
constexpr std::string_view kWarningSeparator = "; ";

using namespace wp5_summary_fields;

ByteSpan AsBytes(std::string_view text) {
  return ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string Utf8Of(std::string_view bytes) { return ToValidUtf8(AsBytes(bytes)); }

std::string TrimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string FieldLabel(int id) { return std::string(SummaryFieldNames(id)); }

std::string Wp6TopOfFile(ByteSpan block) {
  Bytes merge_text;
  TopOfFileText(block, merge_text);
  return Wp6TextToUtf8(merge_text);
}

// A 6.0 field record as text; warnings for what is damaged in it.
std::optional<std::string> Wp6StoredField(const LoadedSummary& summary, const SummaryField& field,
                                          std::vector<std::string>& warnings) {
  const std::string label = FieldLabel(field.identifier);
  if (field.IsDate()) {
    const auto date = ReadSummaryDate(summary.packet, field);
    if (!date) {
      warnings.push_back(label + ": record too short for a date");
      return std::nullopt;
    }
    // A date field left blank holds zeros: no date, and nothing wrong.
    if (date->year == 0 && date->month == 0 && date->day == 0) return std::nullopt;
    auto iso = IsoDate(date->year, date->month, date->day);
    if (!iso) {
      warnings.push_back(label + ": not a date: " +
                         FormatSummaryDate(date->year, date->month, date->day));
    }
    return iso;
  }
  SummaryUtf8 text = Wp6SummaryTextToUtf8(summary.packet, field);
  if (!text.ended) warnings.push_back(label + ": text cut short");
  return std::move(text.text);
}

std::optional<std::string> Wp5Field(const Wp5Summary& s, int id) {
  const bool v51 = s.layout == Wp5SummaryLayout::k51;
  switch (id) {
    case kSummaryAbstract:
      return Wp5TextToUtf8(s.abstract);
    case kAccount:
      if (v51) return Wp5TextToUtf8(AsBytes(s.account));
      return std::nullopt;
    case kAuthor:
      return Wp5TextToUtf8(AsBytes(s.author));
    case kCreationDate: {
      const std::string text = TrimTrailingBlanks(Wp5TextToUtf8(AsBytes(s.creation_date)));
      if (auto iso = IsoDateOfWp5Text(text)) return iso;
      return text;
    }
    case kDescriptiveName:
      return TrimTrailingBlanks(Wp5TextToUtf8(AsBytes(s.descriptive_name)));
    case kDescriptiveType:
      if (v51) return TrimTrailingBlanks(Wp5TextToUtf8(AsBytes(s.descriptive_type)));
      return std::nullopt;
    case kKeywords:
      if (v51) return Wp5TextToUtf8(AsBytes(s.keywords));
      return std::nullopt;
    case kSubject:
      return Wp5TextToUtf8(AsBytes(s.subject));
    case kTypist:
      return Wp5TextToUtf8(AsBytes(s.typist));
    default:
      return std::nullopt;
  }
}

bool ChooseWp5TopOfFile(const RecordFacts& facts, const Wp5Summary* summary,
                        const AbstractChoice& choice) {
  if (facts.password_protected) return false;
  if (summary == nullptr) return choice.top_for_missing;
  const bool blank = summary->abstract.empty() || summary->abstract[0] == 0;
  return choice.replace_abstract || (choice.top_if_blank && blank);
}

void AppendText(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

unsigned TakeNumber(std::string_view text, std::size_t& at, std::size_t& digits) {
  unsigned value = 0;
  digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 5) {
    value = value * 10 + static_cast<unsigned>(text[at] - '0');
    ++at;
    ++digits;
  }
  return value;
}

bool IsDateSeparator(char c) { return c == '-' || c == '/' || c == '.'; }

}  // namespace

std::vector<int> ExportFieldIds(const WantedFields& wanted) {
  std::vector<int> ids;
  for (int id = 1; id <= kSummaryFieldCount; ++id) {
    if (wanted[static_cast<std::size_t>(id)]) ids.push_back(id);
  }
  return ids;
}

std::optional<std::string> IsoDate(unsigned year, unsigned month, unsigned day) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || year > 9999) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, month, day);
  return std::string(text);
}

std::optional<std::string> IsoDateOfWp5Text(std::string_view text) {
  std::size_t at = 0;
  std::size_t digits = 0;
  const unsigned month = TakeNumber(text, at, digits);
  if (digits < 1 || digits > 2 || at >= text.size() || !IsDateSeparator(text[at])) return {};
  ++at;
  const unsigned day = TakeNumber(text, at, digits);
  if (digits < 1 || digits > 2 || at >= text.size() || !IsDateSeparator(text[at])) return {};
  ++at;
  unsigned year = TakeNumber(text, at, digits);
  if (digits != 2 && digits != 4) return {};
  if (digits == 2) year += year < 80 ? 2000 : 1900;
  std::optional<std::string> date = IsoDate(year, month, day);
  if (!date) return {};
  while (at < text.size() && text[at] == ' ') ++at;
  if (at == text.size()) return date;
  unsigned hour = TakeNumber(text, at, digits);
  if (digits < 1 || digits > 2 || at >= text.size() || text[at] != ':') return {};
  ++at;
  const unsigned minute = TakeNumber(text, at, digits);
  if (digits != 2 || hour > 23 || minute > 59) return {};
  if (at < text.size() && (text[at] == 'a' || text[at] == 'p' || text[at] == 'A' ||
                           text[at] == 'P')) {
    const bool pm = text[at] == 'p' || text[at] == 'P';
    if (hour < 1 || hour > 12) return {};
    hour = hour % 12 + (pm ? 12 : 0);
    ++at;
    if (at < text.size() && (text[at] == 'm' || text[at] == 'M')) ++at;
  }
  if (at != text.size()) return {};
  char time[16];
  std::snprintf(time, sizeof time, "T%02u:%02u", hour, minute);
  return *date + time;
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

void FillWp6Fields(const RecordFacts& facts, const LoadedSummary* summary,
                   const std::vector<int>& ids, const AbstractChoice& choice, ByteSpan top_of_file,
                   ExportRecord& record) {
  record.version = "6.0";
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
          value = Wp6StoredField(*summary, *summary->fields[kSummaryAbstract], record.warnings);
          break;
        default:
          break;
      }
    } else if (summary != nullptr) {
      if (const auto& field = summary->fields[static_cast<std::size_t>(id)]) {
        value = Wp6StoredField(*summary, *field, record.warnings);
      }
    }
    record.fields.push_back(std::move(value));
  }
}

bool NeedsWp5TopOfFile(const RecordFacts& facts, const Wp5Summary* summary,
                       const WantedFields& wanted, const AbstractChoice& choice) {
  return wanted[kSummaryAbstract] && ChooseWp5TopOfFile(facts, summary, choice);
}

void FillWp5Fields(const RecordFacts& facts, const Wp5Summary* summary,
                   const std::vector<int>& ids, const AbstractChoice& choice, ByteSpan top_of_file,
                   ExportRecord& record) {
  if (summary != nullptr) record.version = summary->layout == Wp5SummaryLayout::k50 ? "5.0" : "5.1";
  if (facts.password_protected) record.warnings.emplace_back(kPasswordWarning);
  for (int id : ids) {
    std::optional<std::string> value;
    if (id == kSummaryAbstract && ChooseWp5TopOfFile(facts, summary, choice)) {
      value = Wp5TextToUtf8(top_of_file, kWp5TopOfFileChars);
    } else if (summary != nullptr) {
      value = Wp5Field(*summary, id);
    }
    record.fields.push_back(std::move(value));
  }
}

std::string CsvHeader(const std::vector<int>& ids) {
  std::string row;
  auto add = [&](std::string_view name) { AppendCsvField(name, row); };
  for (std::string_view name : {"volume", "folder", "name", "extension", "size", "mtime"}) add(name);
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

struct JsonLinesWriter::Object {
  nlohmann::ordered_json json;
  std::vector<std::string> field_keys;
};

JsonLinesWriter::JsonLinesWriter(std::vector<int> ids)
    : ids_(std::move(ids)), object_(std::make_unique<Object>()) {
  for (int id : ids_) object_->field_keys.emplace_back(SummaryFieldNames(id));
}

JsonLinesWriter::~JsonLinesWriter() = default;

void JsonLinesWriter::Append(ExportRecord&& record, Bytes& out) {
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
