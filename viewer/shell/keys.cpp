#include "viewer/shell/keys.h"

#include <algorithm>
#include <charconv>

namespace wp::quorvel {
namespace {

struct Binding {
  Key key;
  Command command;
};

// Every key of the viewing loop, one line each. Characters are matched as
// typed: a lower-case letter and its capital may mean different things.
constexpr Binding kBindings[] = {
    // Keys as in less.
    {{KeyCode::kChar, U' '}, Command::kForward},
    {{KeyCode::kChar, U'f'}, Command::kForward},
    {{KeyCode::kCtrl, U'F'}, Command::kForward},
    {{KeyCode::kCtrl, U'V'}, Command::kForward},
    {{KeyCode::kChar, U'z'}, Command::kForward},
    {{KeyCode::kChar, U'b'}, Command::kBack},
    {{KeyCode::kCtrl, U'B'}, Command::kBack},
    {{KeyCode::kChar, U'w'}, Command::kBack},
    {{KeyCode::kChar, U'd'}, Command::kHalfForward},
    {{KeyCode::kCtrl, U'D'}, Command::kHalfForward},
    {{KeyCode::kChar, U'u'}, Command::kHalfBack},
    {{KeyCode::kCtrl, U'U'}, Command::kHalfBack},
    {{KeyCode::kChar, U'e'}, Command::kLineDown},
    {{KeyCode::kChar, U'j'}, Command::kLineDown},
    {{KeyCode::kChar, U'J'}, Command::kLineDown},
    {{KeyCode::kCtrl, U'E'}, Command::kLineDown},
    {{KeyCode::kCtrl, U'N'}, Command::kLineDown},
    {{KeyCode::kChar, U'y'}, Command::kLineUp},
    {{KeyCode::kChar, U'k'}, Command::kLineUp},
    {{KeyCode::kChar, U'K'}, Command::kLineUp},
    {{KeyCode::kChar, U'Y'}, Command::kLineUp},
    {{KeyCode::kCtrl, U'Y'}, Command::kLineUp},
    {{KeyCode::kCtrl, U'K'}, Command::kLineUp},
    {{KeyCode::kCtrl, U'P'}, Command::kLineUp},
    {{KeyCode::kChar, U'g'}, Command::kRestart},
    {{KeyCode::kChar, U'<'}, Command::kRestart},
    {{KeyCode::kChar, U'p'}, Command::kRestart},
    {{KeyCode::kChar, U'G'}, Command::kToEnd},
    {{KeyCode::kChar, U'>'}, Command::kToEnd},
    {{KeyCode::kChar, U'/'}, Command::kSearchForward},
    {{KeyCode::kChar, U'?'}, Command::kSearchBackward},
    {{KeyCode::kChar, U'n'}, Command::kRepeatSearch},
    {{KeyCode::kChar, U':'}, Command::kGoToPage},
    {{KeyCode::kCtrl, U'G'}, Command::kGoToPage},
    {{KeyCode::kChar, U'r'}, Command::kRepaint},
    {{KeyCode::kCtrl, U'L'}, Command::kRepaint},
    {{KeyCode::kCtrl, U'R'}, Command::kRepaint},
    {{KeyCode::kChar, U'h'}, Command::kHelp},
    {{KeyCode::kChar, U'H'}, Command::kHelp},
    {{KeyCode::kFunction, 1}, Command::kHelp},
    {{KeyCode::kChar, U'q'}, Command::kQuit},
    {{KeyCode::kDown, 0}, Command::kLineDown},
    {{KeyCode::kUp, 0}, Command::kLineUp},
    {{KeyCode::kPageDown, 0}, Command::kForward},
    {{KeyCode::kPageUp, 0}, Command::kBack},
    {{KeyCode::kHome, 0}, Command::kRestart},
    {{KeyCode::kEnd, 0}, Command::kToEnd},
    // The viewer's own commands.
    {{KeyCode::kEnter, 0}, Command::kForward},
    {{KeyCode::kChar, U'B'}, Command::kBack},
    {{KeyCode::kChar, U'N'}, Command::kRepeatSearchReverse},
    {{KeyCode::kChar, U'P'}, Command::kPickList},
    {{KeyCode::kF5, 0}, Command::kPickList},
    {{KeyCode::kAltF, 0}, Command::kNewSpec},
    {{KeyCode::kChar, U'S'}, Command::kSearch},
    {{KeyCode::kChar, U'F'}, Command::kFind},
    {{KeyCode::kChar, U'D'}, Command::kDump},
    {{KeyCode::kChar, U'W'}, Command::kWidth},
    {{KeyCode::kChar, U'X'}, Command::kToggleSections},
    {{KeyCode::kLeft, 0}, Command::kScrollLeft},
    {{KeyCode::kRight, 0}, Command::kScrollRight},
    {{KeyCode::kCtrlLeft, 0}, Command::kScrollHome},
    {{KeyCode::kChar, U'Q'}, Command::kQuit},
    {{KeyCode::kEscape, 0}, Command::kQuit},
    {{KeyCode::kF7, 0}, Command::kQuit},
    {{KeyCode::kEndOfInput, 0}, Command::kQuit},
};

// The key list of the help screen, the README and the man page.
constexpr KeyHelp kKeyHelp[] = {
    {"", "Keys as in less"},
    {"Space, f, z, Ctrl-F, Ctrl-V, PgDn", "one screen forward"},
    {"b, w, Ctrl-B, PgUp", "one screen back"},
    {"d, Ctrl-D / u, Ctrl-U", "half a screen forward / back"},
    {"e, j, J, Ctrl-E, Ctrl-N, Down, wheel", "one line forward"},
    {"y, k, K, Y, Ctrl-Y, Ctrl-K, Ctrl-P, Up, wheel", "one line back"},
    {"g, p, <, Home", "the start of the document (the summary page)"},
    {"G, >, End", "the end of the document"},
    {"/, ?", "search forward, backward (any letter case); / and an empty Enter end it"},
    {"n", "the next match (after S or F: looks on)"},
    {":5, :p5, :50%, Ctrl-G", "screen page 5, printed page 5 (or :pxii), 50 per cent"},
    {":n, :p, :q", "the next file, the previous file, quit"},
    {"r, Ctrl-L, Ctrl-R", "repaint the screen"},
    {"h, H, F1", "this help"},
    {"q", "quit"},
    {"", "The viewer's own keys (capitals)"},
    {"Enter, B", "one screen forward, back"},
    {"N", "after / or ?: the match before; otherwise the next file (with -P the pick list)"},
    {"P, F5", "pick list of the last wildcard"},
    {"Alt-F (Esc F)", "view another file specification"},
    {"S", "search, exactly as typed"},
    {"F", "find, letters in either case"},
    {"D", "dump the screen to a file"},
    {"W", "line width for rewrapping"},
    {"X", "headers, footers and comments shown or hidden"},
    {"Right, Left, Ctrl-Left", "scroll sideways (with -RN)"},
    {"Q, Esc, F7", "quit (Esc alone: no key within ESCDELAY)"},
};

constexpr std::string_view kHelpNotes[] = {
    "",
    "The title line shows the screen page (P. 5), how far the document has been read "
    "or how many pages it has, and in brackets the pages as the document prints them "
    "that the screen shows (p. 3-4).",
    "Esc leaves a prompt, a message or this help, and nothing more.",
    "In this help: Up, Down, PgUp, PgDn, Space, b scroll; q or Esc goes back.",
};

// The column where the descriptions begin on a screen `columns` wide.
int WhatColumn(int columns) {
  return columns >= 80 ? 40 : columns >= 60 ? 28 : 0;
}

}  // namespace

Command CommandForKey(const Key& key) {
  for (const Binding& b : kBindings) {
    if (b.key == key) return b.command;
  }
  return Command::kNone;
}

std::span<const KeyHelp> KeyHelpEntries() {
  return kKeyHelp;
}

std::vector<std::string> WrapWords(std::string_view text, int width, int indent) {
  const auto columns_of = [](std::string_view s) {
    return static_cast<int>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  };
  width = std::max(width, indent + 1);
  std::vector<std::string> lines;
  // The blanks the text begins with stay at the start of its first line.
  const std::size_t lead = std::min(text.find_first_not_of(' '), text.size());
  std::string line(
      text.substr(0, std::min<std::size_t>(lead, static_cast<std::size_t>(width - 1))));
  int start = columns_of(line);  // where the words of this line begin
  int used = start;
  const auto next_line = [&] {
    lines.push_back(line);
    line.assign(static_cast<std::size_t>(indent), ' ');
    start = used = indent;
  };
  for (std::size_t at = lead; at < text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    int word_columns = columns_of(word);
    if (used > start && used + 1 + word_columns > width) next_line();
    if (used > start) {
      line.push_back(' ');
      ++used;
    }
    // A word longer than a line is cut into pieces.
    while (used + word_columns > width) {
      std::size_t cut = 0;
      for (int n = used; n < width && cut < word.size(); ++n) {
        ++cut;
        while (cut < word.size() && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) ++cut;
      }
      line.append(word.substr(0, cut));
      word.remove_prefix(cut);
      word_columns = columns_of(word);
      next_line();
    }
    line.append(word);
    used += word_columns;
  }
  if (used > start || lines.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> HelpLines(int columns) {
  std::vector<std::string> lines{"Keys of quorvel"};
  const int what = WhatColumn(columns);
  for (const KeyHelp& entry : kKeyHelp) {
    if (entry.keys.empty()) {
      lines.emplace_back();
      lines.emplace_back(entry.what);
      continue;
    }
    const std::string keys = "  " + std::string(entry.keys);
    if (what == 0) {
      // Narrow: the keys on a line of their own, what they do below.
      for (std::string& l : WrapWords(keys, columns, 4)) lines.push_back(std::move(l));
      for (std::string& l : WrapWords("      " + std::string(entry.what), columns, 6)) {
        lines.push_back(std::move(l));
      }
      continue;
    }
    std::vector<std::string> key_lines = WrapWords(keys, what - 1, 4);
    std::vector<std::string> what_lines = WrapWords(std::string(entry.what), columns - what, 0);
    const std::size_t count = std::max(key_lines.size(), what_lines.size());
    for (std::size_t i = 0; i < count; ++i) {
      std::string l = i < key_lines.size() ? key_lines[i] : std::string();
      if (i < what_lines.size()) {
        l.resize(static_cast<std::size_t>(what), ' ');
        l += what_lines[i];
      }
      lines.push_back(std::move(l));
    }
  }
  for (std::string_view note : kHelpNotes) {
    if (note.empty()) {
      lines.emplace_back();
      continue;
    }
    for (std::string& l : WrapWords(note, columns, 0)) lines.push_back(std::move(l));
  }
  return lines;
}

std::string StatusLine(ViewMode mode, bool sections, int columns) {
  std::vector<std::string_view> items;
  switch (mode) {
    case ViewMode::kFirstPage:
      items = {"PgD", "[End]", "[Home]", "N(ext)", "Q(uit)", "S(earch)", "F(ind)"};
      break;
    case ViewMode::kMiddlePage:
      items = {"PgD", "[End]", "PgU", "[Home]", "N(ext)", "Q(uit)", "S(earch)", "F(ind)"};
      break;
    case ViewMode::kLastPage:
      items = {"PgU", "[Home]", "N(ext)", "Q(uit)"};
      break;
    case ViewMode::kOnlyPage:
      items = {"N(ext)", "Q(uit)"};
      break;
  }
  std::vector<std::string_view> kept{"h: help"};
  if (sections) kept.insert(kept.begin(), "X: headers");
  const auto join = [&] {
    std::string text;
    for (const auto* list : {&items, &kept}) {
      for (std::string_view item : *list) {
        if (!text.empty()) text += ", ";
        text += item;
      }
    }
    return text;
  };
  std::string text = join();
  while (static_cast<int>(text.size()) > columns && !items.empty()) {
    items.pop_back();
    text = join();
  }
  return text;
}

namespace {

// A page number as typed or as a label holds it: digits, or a roman
// number in either case.
struct PageNumberValue {
  bool roman = false;
  long long value = -1;
};

PageNumberValue ParsePageNumber(std::string_view text) {
  PageNumberValue out;
  if (text.empty()) return out;
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    long long v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error == std::errc() && end == text.data() + text.size()) out.value = v;
    return out;
  }
  long long total = 0;
  int previous = 0;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    int v = 0;
    switch (*it | 0x20) {
      case 'i':
        v = 1;
        break;
      case 'v':
        v = 5;
        break;
      case 'x':
        v = 10;
        break;
      case 'l':
        v = 50;
        break;
      case 'c':
        v = 100;
        break;
      case 'd':
        v = 500;
        break;
      case 'm':
        v = 1000;
        break;
      default:
        return out;
    }
    total += v < previous ? -v : v;
    previous = std::max(previous, v);
  }
  if (total <= 0) return out;
  out.roman = true;
  out.value = total;
  return out;
}

}  // namespace

bool LabelHoldsPage(std::string_view label, std::string_view page) {
  if (label.rfind("P. ", 0) == 0) label.remove_prefix(3);
  const PageNumberValue wanted = ParsePageNumber(page);
  if (wanted.value < 0) return false;
  const std::size_t dash = label.find('-');
  const PageNumberValue first = ParsePageNumber(label.substr(0, dash));
  const PageNumberValue last =
      dash == std::string_view::npos ? first : ParsePageNumber(label.substr(dash + 1));
  if (first.value < 0) return false;
  if (last.value < 0 || last.roman == first.roman) {
    const long long high = std::max(first.value, last.value);
    return wanted.roman == first.roman && wanted.value >= first.value && wanted.value <= high;
  }
  // The numbering changes on this page ("ii-1"): the pages after the
  // first in its style, and those up to the last in the other.
  if (wanted.roman == first.roman) return wanted.value >= first.value;
  return wanted.value <= last.value;
}

ColonCommand ParseColon(std::string_view entry) {
  while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
  while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
  ColonCommand out;
  if (entry.empty()) return out;
  if (entry == "n" || entry == "N") {
    out.kind = ColonCommand::Kind::kNextFile;
    return out;
  }
  if (entry == "p" || entry == "P") {
    out.kind = ColonCommand::Kind::kPreviousFile;
    return out;
  }
  if (entry == "q" || entry == "Q") {
    out.kind = ColonCommand::Kind::kQuit;
    return out;
  }
  out.kind = ColonCommand::Kind::kBad;
  if (entry.front() == 'p' || entry.front() == 'P') {
    std::string_view page = entry.substr(1);
    while (!page.empty() && page.front() == ' ') page.remove_prefix(1);
    if (ParsePageNumber(page).value >= 0) {
      out.kind = ColonCommand::Kind::kPrintedPage;
      out.label.assign(page);
    }
    return out;
  }
  const bool percent = entry.back() == '%';
  if (percent) entry.remove_suffix(1);
  const PageNumberValue number = ParsePageNumber(entry);
  if (number.value < 0 || number.roman) return out;
  if (percent && number.value > 100) return out;
  out.kind = percent ? ColonCommand::Kind::kPercent : ColonCommand::Kind::kScreenPage;
  out.number = number.value;
  return out;
}

}  // namespace wp::quorvel
