// Documents for the viewer's tests: 6.0 documents whose pages can be told
// apart by their first row.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "formats/bytes.h"

namespace wptest {

// The text of line `n` (from 1) of NumberedLinesDocument by default:
// "Line 0001" and so on.
std::string NumberedLine(int n);

// A 6.0 document of `lines` lines, one per row (each ends with a hard
// return), so that on pages of 23 text rows page k begins with line
// (k - 1) * 23 + 1. `text(n)` gives line n (NumberedLine when empty).
// With a non-empty `summary`, the document has a summary whose descriptive
// name is that text.
wp::Bytes NumberedLinesDocument(int lines, std::string_view summary = {},
                                const std::function<std::string(int)>& text = {});

// A 6.0 document of `paragraphs` paragraphs of `words` words each, every
// word different ("w0001 w0002 ..."), an empty line between paragraphs:
// its lines break elsewhere at every width.
wp::Bytes ParagraphsDocument(int paragraphs, int words);

// The first word shown on row `row` of a page of ParagraphsDocument, as
// the viewer shows its rows: "w0042", or "" for a row without one.
std::string FirstWord(const std::string& row);

// A 6.0 document printed on `roman` pages numbered i, ii, ... and then
// `arabic` pages numbered 1, 2, ..., a hard page between each two. Each
// printed page holds `lines` lines "Printed X line n".
wp::Bytes PrintedPagesDocument(int roman, int arabic, int lines);

// NumberedLinesDocument(`lines`) with a header A holding `header` before
// its first line.
wp::Bytes HeaderDocument(int lines, std::string_view header);

// A plain text file of `count` lines "line 001 of the plain text" and so
// on, for the plain browser.
std::string NumberedTextLines(int count);

}  // namespace wptest
