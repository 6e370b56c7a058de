#include "tests/support/export_readers.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

namespace wptest {

std::optional<std::string> CommandOutput(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

std::string Quoted(const std::string& path) {
  std::string q = "'";
  for (char c : path) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

namespace {

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!line.empty() && line.back() == separator) parts.emplace_back();
  return parts;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string DecodeBase64(const std::string& text) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = Base64Value(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

std::optional<std::vector<JsonRecord>> ReadJsonLines(const std::string& path) {
  // Each object becomes one line of tab-separated key and value pairs, the
  // value tagged (s: string, n: null, j: other) and base64-coded so that no
  // character of it can break the line.
  const std::string program =
      R"(if type != "object" then error("not an object") else . end | to_entries | )"
      R"(map((.key | @base64) + "\t" + (if .value == null then "n" )"
      R"(elif (.value | type) == "string" then "s" + (.value | @base64) )"
      R"(else "j" + (.value | tojson | @base64) end)) | join("\t"))";
  const auto out = CommandOutput("jq -r " + Quoted(program) + " " + Quoted(path));
  if (!out) return std::nullopt;
  std::vector<JsonRecord> records;
  for (const std::string& line : Lines(*out)) {
    const std::vector<std::string> parts = Split(line, '\t');
    JsonRecord record;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
      const std::string key = DecodeBase64(parts[i]);
      const std::string& value = parts[i + 1];
      if (value == "n") {
        record[key] = std::nullopt;
      } else if (!value.empty() && value[0] == 's') {
        record[key] = DecodeBase64(value.substr(1));
      } else {
        record[key] = "json:" + DecodeBase64(value.substr(1));
      }
    }
    records.push_back(std::move(record));
  }
  return records;
}

std::optional<std::vector<std::vector<std::string>>> ReadCsvRows(const std::string& path) {
  const std::string program =
      "import base64, csv, sys\n"
      "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
      "    for row in csv.reader(f, strict=True):\n"
      "        print('\\t'.join('x' + base64.b64encode(c.encode('utf-8')).decode() for c in "
      "row))\n";
  const auto out = CommandOutput("python3 -c " + Quoted(program) + " " + Quoted(path));
  if (!out) return std::nullopt;
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Lines(*out)) {
    std::vector<std::string> row;
    for (const std::string& cell : Split(line, '\t')) row.push_back(DecodeBase64(cell.substr(1)));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::vector<std::map<std::string, std::string>>> ReadCsvRecords(
    const std::string& path) {
  const auto rows = ReadCsvRows(path);
  if (!rows || rows->empty()) return std::nullopt;
  const std::vector<std::string>& header = rows->front();
  std::vector<std::map<std::string, std::string>> records;
  for (std::size_t r = 1; r < rows->size(); ++r) {
    const std::vector<std::string>& row = (*rows)[r];
    if (row.size() != header.size()) return std::nullopt;
    std::map<std::string, std::string> record;
    for (std::size_t i = 0; i < row.size(); ++i) record[header[i]] = row[i];
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace wptest
