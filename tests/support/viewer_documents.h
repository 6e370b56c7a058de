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

// A plain text file of `count` lines "line 001 of the plain text" and so
// on, for the plain browser.
std::string NumberedTextLines(int count);

}  // namespace wptest
