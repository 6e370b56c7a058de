// The viewer's settings: the option handler shared by the command line and
// QUORVEL.CFG, the search for that file, and the usage and key-help text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/file_system.h"

namespace wp::quorvel {

inline constexpr std::int16_t kDefaultLineWidth = 75;
inline constexpr std::size_t kConfigLineMax = 255;
// Bytes of a configuration file read at most; a longer one is refused.
inline constexpr std::size_t kConfigFileMax = 64 * 1024;
inline constexpr std::string_view kConfigTooLong = ": configuration file too long";
inline constexpr std::string_view kConfigName = "QUORVEL.CFG";
inline constexpr std::string_view kBadParam = "Error in param: ";

// What print mode writes: the text pages, or a document format.
enum class OutputFormat : std::uint8_t { kText, kMarkdown, kHtml, kJsonLines };

struct Settings {
  bool rewrap = true;
  std::uint8_t colour_choice = 0;  // 0 automatic, 1 colour, 2 mono
  std::int16_t line_width = kDefaultLineWidth;
  bool pick_lists = false;
  // --files0-from=LIST on the command line: NUL-separated names to print.
  std::optional<std::string> files_from;
  // /X: headers, footers, watermarks and comments shown as marked sections.
  bool show_sections = false;
  // /K: the mouse wheel scrolls (the terminal reports its notches).
  bool wheel = true;
  // --format=FORMAT (also a QUORVEL.CFG line).
  OutputFormat format = OutputFormat::kText;
  // --with-markdown: JSON Lines records carry the Markdown too.
  bool with_markdown = false;
  // -o DIR: HTML pages (and their index.html) go to this folder.
  std::optional<std::string> output_dir;
  // --overwrite: pages in the folder may replace files of their names.
  bool overwrite = false;
  // --classic: the pages as the classic viewer laid them out (no emphasis,
  // tables as lists of cells).
  bool classic = false;
  // --ascii: table grids drawn with '+', '-' and '|'.
  bool ascii = false;
};

// The line width of `settings` for a screen of `columns` columns: /W0
// asks for the screen's width less 5 (at least 10).
int LineWidthFor(const Settings& settings, int columns);

enum class OptionOutcome {
  kApplied,
  kHelp,      // /H or /?: show the usage and end
  kBadParam,  // unknown letter, or /W without an integer
};

// Applies one option ("/RN", "-w65", ...). The letter is the second
// character, whatever the first is. The long options --format=FORMAT
// (text, markdown, html, jsonl), --with-markdown and --overwrite are taken
// too.
// Applies one option ("/RN", "-w65", "--classic", ...). The letter is the
// second character, whatever the first is; "--" opens a named option.
OptionOutcome ApplyOption(std::string_view option, Settings& settings);

// Whether a command-line argument is an option. "-" always opens one. Since
// every absolute path begins with "/" too, a "/" argument is an option only
// when it holds no further "/" and names nothing that exists ("/RN", "/W65",
// "/?"); "/home" or "/data/a.wpd" are file specifications.
bool IsOptionArgument(FileSystem& fs, std::string_view argument);

// The outcome of a run of options, stopped at the first that is not
// applied: `offending` is that option (or configuration line) as given.
struct OptionsResult {
  OptionOutcome outcome = OptionOutcome::kApplied;
  std::string offending;
};

// Options of the command line, in order; the arguments that are not options
// go to `specs`.
OptionsResult ApplyCommandLine(FileSystem& fs, std::span<const std::string> args,
                               Settings& settings, std::vector<std::string>& specs);

// The lines of a configuration file: each cut to 255 characters, trimmed
// of characters of code 32 and below at both ends, and handed to
// ApplyOption. Empty lines are skipped; a line of one character has no
// option letter and is refused like an unknown one.
OptionsResult ApplyConfigText(std::string_view text, Settings& settings);

// The configuration file to read: QUORVEL.CFG, in any letter case, in
// `current_directory` (empty: the process's), else in `program_directory`;
// a directory of that name does not count. Nothing when neither has one.
std::optional<std::string> FindConfigFile(FileSystem& fs, const std::string& current_directory,
                                          const std::string& program_directory);

// The folder of the running program, ending with "/"; empty when unknown.
std::string ProgramDirectory();

// Reads and applies the configuration file found by FindConfigFile. A read
// failure gives `error` (the error number) and the file's name; a file of
// more than kConfigFileMax bytes gives `too_long`, and none of it applies.
struct ConfigReadResult {
  OptionsResult options;
  int error = 0;
  bool too_long = false;
  std::string name;
};
ConfigReadResult ReadConfiguration(FileSystem& fs, Settings& settings);

// Usage and key help as UTF-8 lines, for a run without a screen.
std::string UsageText();

}  // namespace wp::quorvel
