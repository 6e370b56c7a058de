// Text that came from outside the program (file names, lines read from a
// file) shown on a terminal without letting its bytes steer the terminal.
//
// On a terminal, each byte that is a control character (0x00-0x1F, 0x7F),
// that belongs to a C1 control character (U+0080-U+009F, which some
// terminals obey as escape sequences) or that is not part of a valid UTF-8
// sequence is shown as a backslash escape, as `ls --quoting-style=escape`
// shows it: "\a" "\b" "\t" "\n" "\v" "\f" "\r" for those seven, otherwise
// three octal digits ("\033" for ESC, "\177" for DEL, "\377" for a stray
// 0xFF byte). Everything else, multibyte UTF-8 included, is kept; a
// backslash stays a single backslash, since the escaped form is for reading.
//
// Into a pipe or a file nothing is changed: scripts get the bytes as they are.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace wp {

// `text` with every unsafe byte escaped as described above.
std::string EscapeForTerminal(std::string_view text);

// True when `stream` is a terminal; asked of the system once per stream
// (standard output, standard error, the console) and remembered.
bool IsTerminalStream(std::FILE* stream);

// `text` as it should be written to `stream`: escaped when the stream is a
// terminal, unchanged otherwise.
std::string ForStream(std::FILE* stream, std::string_view text);

// A record of a machine-readable output (a CSV row, a JSON line) on its
// way to a terminal: every unsafe byte escaped as above, the line end that
// closes the record ("\r\n" or "\n") kept as it is.
std::string EscapeRecordForTerminal(std::string_view record);

// Writes `line` as ForStream gives it, then a line end.
void WriteTextLine(std::FILE* stream, std::string_view line);

// Terminal columns a character takes: 0 for a combining mark or a
// zero-width character, 2 for a wide (East Asian) character, 1 otherwise.
// Fixed tables, so the answer does not depend on the locale.
int CharColumns(char32_t c);

// Terminal columns `utf8` takes; a byte that is not part of a valid UTF-8
// sequence counts as one column.
int TextColumns(std::string_view utf8);

// `utf8` shortened to at most `columns` terminal columns by putting "…"
// (U+2026) in place of its middle, keeping its beginning and a little more
// of its end (where names tend to differ: dates, numbers, extensions).
// Returned unchanged when it fits; never splits a character or separates a
// combining mark from its base; empty when `columns` is 0 or less.
std::string ShortenMiddle(std::string_view utf8, int columns);

}  // namespace wp
