// Text escaped for the markup the document writers make: HTML and
// Markdown. Kept apart from the writers so that code that includes the
// file-system interface (whose DOS attributes share a name with the
// decoder's text attributes) can use them.
#pragma once

#include <string>
#include <string_view>

namespace wp {

// Text escaped for HTML content and attribute values: & < > " ' as
// references; a control character, a surrogate or a noncharacter becomes
// U+FFFD. `text` is UTF-8; an invalid byte becomes U+FFFD too.
std::string HtmlEscaped(std::string_view text);

// UTF-8 text escaped for Markdown: every character it may read as syntax
// with a backslash, and control characters U+FFFD.
std::string MarkdownEscaped(std::string_view text);

}  // namespace wp
