#include "viewer/shell/options.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>

#include "formats/charset.h"
#include "runtime/file.h"
#include "runtime/name_list.h"

namespace wp::quorvel {
namespace {

// The first key line pictures the Enter key with code page 437 bytes 17 and
// 217; they are put in when the text is converted.
constexpr std::string_view kUsageLines[] = {
    "   USAGE: quorvel [FileSpec] .. [FileSpec] [/Option]..[/Option]",
    "          FileSpecs may include DOS wildcards",
    "          Input may be piped or redirected",
    "          Options and filespecs may appear in any order",
    "",
    "     Options:",
    "      /R(Y/N)  Rewrap lines (i.e., reformat paragraphs to",
    "                fit screen width).  Default is /RY.",
    "      /M       Force mono (if you do not like our colors)",
    "      /Wnn     Line width in characters (like key W); /W0 is",
    "                the terminal's width less 5; no effect if /RN",
    "      /P       Display Pick lists for wildcards on command line",
    "      /X(Y/N)  Show headers, footers, watermarks and comments",
    "                where their codes stand.  Default is /XN.",
    "      /K(Y/N)  Mouse wheel scrolls three lines a notch (/KN:",
    "                the terminal keeps the wheel).  Default /KY.",
    "      --format=F  Write documents as F: text (the printed",
    "                pages, default), markdown, html or jsonl",
    "      -o DIR   HTML: one page per document and index.html in DIR",
    "      --overwrite      HTML: replace pages that exist in DIR",
    "      --with-markdown  JSON Lines: add each document's Markdown",
    "      --classic Plain pages: no emphasis, tables as cell lists",
    "      --ascii   Table grids in + - |  (both QUORVEL.CFG lines too)",
    "",
    "",
    "     Key Functions (WPerf display mode):",
    "      One screen forward:      PgD, \x11\xd9, [space], or f",
    "      To last screen of file:  [End]",
    "      One screen back:         PgU or B",
    "      One line forward (back): Down, j, Ctrl-N (Up, k, Ctrl-P)",
    "      To a page by number:     : or Ctrl-G",
    "      To first screen of file: [Home]",
    "      To next file:            N",
    "      Picklist, last wildcard: P, F5",
    "      New file spec:           Alt-F",
    "      Scroll right (left):     -> (<-)",
    "      Scroll full left         Ctrl <-",
    "      Exit from quorvel:       Q, [esc],F7",
    "      Set line Width in chars: W",
    "      Dump screen to file:     D",
    "      Search (exact match):    S",
    "      Find (ignore case):      F",
    "      Search forward (back):   / (?); next, previous: n, N",
    "      Half screen fwd (back):  d, Ctrl-D (u, Ctrl-U)",
    "      Page, printed page, %:   :5, :p5, :50%; files :n, :p",
    "      Headers shown/hidden:    X",
    "      All keys (less-like):    h, F1",
    "       (WordStarish editing of strings)",
    "       (esc in search string cancels search,find)",
};

bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

// A "Y" (either case) or nothing switches a flag option on.
bool SwitchesOn(std::string_view option) {
  return option.size() < 3 || option[2] == 'Y' || option[2] == 'y';
}

// The integer of /Wnn: blanks allowed around it, a sign allowed, nothing
// else; it must fit in 16 bits.
std::optional<std::int16_t> ParseWidth(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < INT16_MIN || value > INT16_MAX) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The configuration file in one folder, any letter case; the first in name
// order when several differ only in case.
std::optional<std::string> ConfigIn(FileSystem& fs, const std::string& directory) {
  const auto listing = fs.ListDirectory(directory);
  if (!listing) return std::nullopt;
  for (const DirEntry& entry : *listing) {
    if ((entry.attributes & kAttrDirectory) != 0) continue;
    if (UpperAscii(entry.name) == kConfigName) return directory + entry.name;
  }
  return std::nullopt;
}

}  // namespace

int LineWidthFor(const Settings& settings, int columns) {
  constexpr int kMargin = 5;
  if (settings.line_width != 0) return settings.line_width;
  constexpr int kNarrowest = 10;
  return std::max(kNarrowest, columns - kMargin);
}

namespace {

OptionOutcome ApplyLongOption(std::string_view option, Settings& settings) {
  constexpr std::string_view kFormat = "--format=";
  if (option.starts_with(kFormat)) {
    const std::string_view name = option.substr(kFormat.size());
    if (name == "text") {
      settings.format = OutputFormat::kText;
    } else if (name == "markdown") {
      settings.format = OutputFormat::kMarkdown;
    } else if (name == "html") {
      settings.format = OutputFormat::kHtml;
    } else if (name == "jsonl") {
      settings.format = OutputFormat::kJsonLines;
    } else {
      return OptionOutcome::kBadParam;
    }
    return OptionOutcome::kApplied;
  }
  if (option == "--with-markdown") {
    settings.with_markdown = true;
    return OptionOutcome::kApplied;
  }
  if (option == "--overwrite") {
    settings.overwrite = true;
    return OptionOutcome::kApplied;
  }
  return OptionOutcome::kBadParam;
}

}  // namespace

OptionOutcome ApplyOption(std::string_view option, Settings& settings) {
  if (option.size() < 2) return OptionOutcome::kBadParam;
  if (option == "--classic") {
    settings.classic = true;
    return OptionOutcome::kApplied;
  }
  if (option == "--ascii") {
    settings.ascii = true;
    return OptionOutcome::kApplied;
  }
  if (option.starts_with("--")) return ApplyLongOption(option, settings);
  char letter = option[1];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  switch (letter) {
    case 'R':
      settings.rewrap = SwitchesOn(option);
      return OptionOutcome::kApplied;
    case 'M':
      settings.colour_choice = SwitchesOn(option) ? 2 : 0;
      return OptionOutcome::kApplied;
    case 'W': {
      const auto width = ParseWidth(option.substr(2));
      if (!width) return OptionOutcome::kBadParam;
      settings.line_width = *width;
      return OptionOutcome::kApplied;
    }
    case 'P':
      settings.pick_lists = true;
      return OptionOutcome::kApplied;
    case 'X':
      settings.show_sections = SwitchesOn(option);
      return OptionOutcome::kApplied;
    case 'K':
      settings.wheel = SwitchesOn(option);
      return OptionOutcome::kApplied;
    case 'H':
    case '?':
      return OptionOutcome::kHelp;
    default:
      return OptionOutcome::kBadParam;
  }
}

bool IsOptionArgument(FileSystem& fs, std::string_view argument) {
  if (argument.empty()) return false;
  if (argument.front() == '-') return true;
  if (argument.front() != '/') return false;
  if (argument.find('/', 1) != std::string_view::npos) return false;
  return !fs.Stat(std::string(argument)).has_value();
}

OptionsResult ApplyCommandLine(FileSystem& fs, std::span<const std::string> args,
                               Settings& settings, std::vector<std::string>& specs) {
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (!IsOptionArgument(fs, arg)) {
      specs.push_back(arg);
      continue;
    }
    if (arg == "-o") {
      // The folder for HTML pages: the next argument, whatever it is.
      if (k + 1 == args.size() || args[k + 1].empty()) return {OptionOutcome::kBadParam, arg};
      settings.output_dir = args[++k];
      continue;
    }
    if (auto list = FilesFromOption(arg)) {
      if (list->empty()) return {OptionOutcome::kBadParam, arg};
      settings.files_from = std::move(*list);
      continue;
    }
    const OptionOutcome outcome = ApplyOption(arg, settings);
    if (outcome != OptionOutcome::kApplied) return {outcome, arg};
  }
  return {};
}

OptionsResult ApplyConfigText(std::string_view text, Settings& settings) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = Trim(line.substr(0, kConfigLineMax));
    if (line.empty()) continue;
    const OptionOutcome outcome = ApplyOption(line, settings);
    if (outcome != OptionOutcome::kApplied) return {outcome, std::string(line)};
  }
  return {};
}

std::optional<std::string> FindConfigFile(FileSystem& fs, const std::string& current_directory,
                                          const std::string& program_directory) {
  if (auto found = ConfigIn(fs, current_directory)) return found;
  if (program_directory.empty()) return std::nullopt;
  return ConfigIn(fs, program_directory);
}

std::string ProgramDirectory() {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return {};
  path.resize(static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

ConfigReadResult ReadConfiguration(FileSystem& fs, Settings& settings) {
  ConfigReadResult result;
  const auto name = FindConfigFile(fs, "", ProgramDirectory());
  if (!name) return result;
  result.name = *name;
  File file;
  if (!OpenForReading(*name, file)) return result;  // gone meanwhile: defaults stand
  // A few lines are all a configuration holds; one that never ends (a link
  // to a device) must neither hang the start nor take all memory.
  std::string text;
  std::uint8_t buffer[4096];
  for (;;) {
    const std::ptrdiff_t got = file.Read(buffer);
    if (got < 0) {
      result.error = file.last_error();
      return result;
    }
    if (got == 0) break;
    if (text.size() + static_cast<std::size_t>(got) > kConfigFileMax) {
      result.too_long = true;
      return result;
    }
    text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
  }
  result.options = ApplyConfigText(text, settings);
  return result;
}

std::string UsageText() {
  std::string out;
  for (std::string_view line : kUsageLines) {
    for (char c : line) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    out.push_back('\n');
  }
  return out;
}

}  // namespace wp::quorvel
