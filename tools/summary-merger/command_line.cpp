#include "tools/summary-merger/command_line.h"

#include "formats/bytes.h"
#include "runtime/case_map.h"
#include "runtime/file.h"
#include "runtime/file_sets.h"
#include "runtime/name_list.h"

namespace wp::garnelot {
namespace {

// A number of up to 4 digits after trailing blanks are removed.
std::optional<unsigned> DatePart(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

CommandLine Error(std::string message) {
  CommandLine result;
  result.outcome = ParseOutcome::kError;
  result.message = std::move(message);
  return result;
}

// A configuration file holds a few lines; one that never ends (a device)
// must not take all memory.
constexpr std::size_t kConfigurationBudget = 1u << 20;

// The whole file, or nothing when it cannot be opened or read; `too_large`
// set when it holds more than the budget.
std::optional<Bytes> ReadWholeFile(const std::string& name, bool& too_large) {
  File file;
  if (!OpenForReading(name, file)) return std::nullopt;
  Bytes bytes;
  std::uint8_t block[4096];
  while (true) {
    const std::ptrdiff_t got = file.Read(block);
    if (got < 0) return std::nullopt;
    if (bytes.size() + static_cast<std::size_t>(got) > kConfigurationBudget) {
      too_large = true;
      return std::nullopt;
    }
    bytes.insert(bytes.end(), block, block + got);
    if (got < static_cast<std::ptrdiff_t>(sizeof block)) break;
  }
  return bytes;
}

}  // namespace

bool IsOptionArgument(std::string_view argument) {
  if (argument.empty()) return false;
  if (argument[0] == '-') return true;
  return argument[0] == '/' && argument.find('/', 1) == std::string_view::npos;
}

std::optional<std::uint32_t> ParseDateOption(std::string_view argument) {
  if (argument.size() < 2) return std::nullopt;
  const std::string_view rest = argument.substr(2);
  if (rest.size() < 6 || rest.size() > 8) return std::nullopt;
  const auto month = DatePart(rest.substr(0, 2));
  const auto day = DatePart(rest.substr(2, 2));
  const auto year_part = DatePart(rest.substr(4));
  if (!month || !day || !year_part) return std::nullopt;
  unsigned year = *year_part;
  if (year < 100) year += 1900;
  if (*month > 12 || *day > 31 || year < 1980 || year > 2099) return std::nullopt;
  const std::uint32_t date = ((year - 1980) << 9) | (*month << 5) | *day;
  return date << 16;
}

std::optional<OutputFormat> ParseFormatOption(std::string_view argument) {
  constexpr std::string_view kPrefix = "--format=";
  if (argument.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  const std::string_view name = argument.substr(kPrefix.size());
  if (name == "merge") return OutputFormat::kMerge;
  if (name == "csv") return OutputFormat::kCsv;
  if (name == "jsonl") return OutputFormat::kJsonLines;
  return std::nullopt;
}

CommandLine ParseCommandLine(std::span<const std::string> args,
                             std::string_view current_directory) {
  CommandLine result;
  if (args.size() < 2) {
    result.outcome = ParseOutcome::kUsage;
    return result;
  }
  Options& o = result.options;
  bool output_given = false;
  bool config_given = false;
  bool format_given = false;
  std::string output_argument;
  for (const std::string& arg : args) {
    if (!IsOptionArgument(arg)) {
      if (o.inputs.size() == kMaxInputs) return Error("Too many Infiles");
      o.inputs.push_back(arg);
      continue;
    }
    if (arg == "--no-header") {
      o.csv_header = false;
      continue;
    }
    if (auto list = FilesFromOption(arg)) {
      if (list->empty() || o.files_from) return Error("Command line error " + arg);
      o.files_from = std::move(*list);
      continue;
    }
    if (arg.starts_with("--")) {
      if (format_given) return Error("Command line error");
      format_given = true;
      const std::optional<OutputFormat> format = ParseFormatOption(arg);
      if (!format) return Error("Command line error " + arg);
      o.format = *format;
      continue;
    }
    const char key =
        arg.size() > 1 ? static_cast<char>(UpcaseChar(static_cast<unsigned char>(arg[1]))) : 0;
    if (key == 'O') {
      if (output_given) return Error("Command line error");
      output_given = true;
      output_argument = arg.substr(2);
    } else if (key == 'G') {
      if (config_given) return Error("Command line error");
      config_given = true;
      o.config_name = arg.substr(2);
    } else if (key == 'D') {
      o.date_limit = ParseDateOption(arg);
      if (!o.date_limit) return Error("Command line error " + arg);
    } else {
      for (std::size_t i = 1; i < arg.size(); ++i) {
        switch (UpcaseChar(static_cast<unsigned char>(arg[i]))) {
          case 'A':
            o.include_all = true;
            break;
          case 'B':
            o.top_if_blank = true;
            break;
          case 'C':
            o.top_for_missing = true;
            break;
          case 'E':
            o.tree_walk = true;
            break;
          case 'R':
            o.replace_abstract = true;
            break;
          case 'S':
            o.stdout_info = true;
            break;
          case 'U':
            o.update_output = true;
            break;
          default:
            return Error("Command line error " + arg);
        }
      }
    }
  }
  if (o.inputs.empty() && !o.files_from) return Error("No input files specified");
  if (output_argument.empty()) return Error("No output file specified");
  // The merge file is binary and never goes to standard output: there -o-
  // names a file called "-", as it always has.
  if (output_argument == "-" && o.format != OutputFormat::kMerge) {
    o.to_stdout = true;
    o.output_name = output_argument;
  } else {
    o.output_name = ExpandPath(output_argument, current_directory);
  }
  return result;
}

WantedFields DefaultWantedFields() {
  WantedFields wanted{};
  for (int id : {39, 14, 17, 18, 5, 48, 46, 2, 26, 1}) wanted[static_cast<std::size_t>(id)] = true;
  return wanted;
}

Configuration ParseConfiguration(std::string_view text, const std::string& name) {
  Configuration config;
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    if (pos == text.size()) break;  // the end reads as 0
    std::size_t end = pos;
    while (end < text.size() && !is_space(text[end])) ++end;
    std::string_view token = text.substr(pos, end - pos);
    if (token[0] == '+') token.remove_prefix(1);
    bool valid = !token.empty();
    bool too_big = false;
    unsigned long value = 0;
    for (char c : token) {
      if (c < '0' || c > '9') {
        valid = false;
        break;
      }
      value = value * 10 + static_cast<unsigned long>(c - '0');
      if (value > kSummaryFieldCount) too_big = true;
      if (value > 100000) value = 100000;  // large enough to be too big, small enough not to wrap
    }
    if (!valid) {
      config.error = "Error in " + name + "  Stray character?";
      return config;
    }
    if (too_big) {
      config.error = "Number too big in " + name;
      return config;
    }
    if (value > 0) config.wanted[value] = true;
    // Only the first number of a line counts.
    pos = end;
    while (pos < text.size() && text[pos] != '\n') ++pos;
  }
  return config;
}

Result<WantedFields> ReadWantedFields(const std::string& config_name) {
  if (config_name.empty()) return DefaultWantedFields();
  bool too_large = false;
  const std::optional<Bytes> text = ReadWholeFile(config_name, too_large);
  if (too_large) return FatalFailure("Insufficient memory");
  if (!text) return FatalFailure("Problem reading " + config_name);
  const Configuration config = ParseConfiguration(
      std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), config_name);
  if (config.error) return FatalFailure(*config.error);
  return config.wanted;
}

}  // namespace wp::garnelot
