// Readers of the CSV and JSON Lines files that garnelot writes, through
// tools that are not ours: jq for JSON Lines, Python's csv module for CSV.
// A file either tool refuses reads as nothing.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wptest {

// One JSON value as a test compares it: a string as its text, null as
// nothing, any other value as its compact JSON text prefixed with "json:"
// (["a"] reads "json:[\"a\"]", 12 reads "json:12").
using JsonRecord = std::map<std::string, std::optional<std::string>>;

// The objects of a JSON Lines file, one per line, parsed by jq; nothing
// when jq rejects the file or a line holds something other than an object.
std::optional<std::vector<JsonRecord>> ReadJsonLines(const std::string& path);

// The rows of a CSV file (header row included), parsed by Python's csv
// module in strict mode; nothing when it rejects the file.
std::optional<std::vector<std::vector<std::string>>> ReadCsvRows(const std::string& path);

// The rows after the header as maps from column name to field; nothing
// when the file cannot be read or a row has another number of fields than
// the header.
std::optional<std::vector<std::map<std::string, std::string>>> ReadCsvRecords(
    const std::string& path);

std::string DecodeBase64(const std::string& text);

// Standard output of a shell command; nothing when it does not exit with
// status 0.
std::optional<std::string> CommandOutput(const std::string& command);
// `text` in single quotes for the shell.
std::string Quoted(const std::string& text);

}  // namespace wptest
