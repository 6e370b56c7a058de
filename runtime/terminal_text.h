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

// Writes `line` as ForStream gives it, then a line end.
void WriteTextLine(std::FILE* stream, std::string_view line);

}  // namespace wp
