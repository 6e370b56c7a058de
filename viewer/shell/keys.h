// The keys of the viewing loop: one table binds each key to its command,
// one table lists them for the help screen (and, compared by a test, for
// the README and the man page), and the small layout helpers that keep the
// status line and the help inside any screen from 40 columns on.
//
// Lower-case letters and control keys move as in less; capitals keep the
// viewer's own commands (S, F, D, N, P, W, X, Q and the rest).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/shell/page_index.h"
#include "viewer/shell/screen.h"

namespace wp::quorvel {

// The command of a key; kNone for a key that means nothing.
Command CommandForKey(const Key& key);

// One line of the key list: the keys and what they do. An entry with no
// keys is a heading.
struct KeyHelp {
  std::string_view keys;
  std::string_view what;
};
std::span<const KeyHelp> KeyHelpEntries();

// The help screen's lines for a screen `columns` wide: the key list in two
// groups and a few notes, each line wrapped at word boundaries.
std::vector<std::string> HelpLines(int columns);

// `text` broken at blanks into lines of at most `width` columns; the lines
// after the first begin with `indent` blanks. A word longer than a line is
// cut.
std::vector<std::string> WrapWords(std::string_view text, int width, int indent = 0);

// The status line of `mode` from its items, fitted to `columns`: items
// are left out from the right, but the last (the help key) and the ones
// after `keep_from` always stay. `sections` adds "X: headers".
std::string StatusLine(ViewMode mode, bool sections, int columns);

// The page label of a screen page ("P. 3", "P. 3-4", "P. iv") holds
// the printed page `page` ("4", "iv", "IV").
bool LabelHoldsPage(std::string_view label, std::string_view page);

// What the ":" prompt asks for.
struct ColonCommand {
  enum class Kind {
    kNothing,       // empty entry
    kScreenPage,    // ":5"; 0 is the start
    kPrintedPage,   // ":p5", ":pxii": `label` as the document numbers its pages
    kPercent,       // ":50%"
    kNextFile,      // ":n"
    kPreviousFile,  // ":p"
    kQuit,          // ":q"
    kBad,
  } kind = Kind::kNothing;
  long long number = 0;
  std::string label;
};
ColonCommand ParseColon(std::string_view entry);

}  // namespace wp::quorvel
