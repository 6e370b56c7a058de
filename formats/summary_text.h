// Summary and document text as UTF-8, for the outputs that today's tools
// read: WordPerfect characters, 6.0 text bytes (merge text included) and 5.x
// text-stream bytes decoded to Unicode, with line ends kept as "\n". Pure:
// bytes in, text out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/bytes.h"
#include "formats/summary.h"
#include "formats/wp_unicode.h"

namespace wp {

// Appends character `number` of WordPerfect character set `set`, in the
// sets of `table`'s generation, as UTF-8: the character table's whole text
// (marks and all code points kept), else the code page 437 character the
// screen shows, else U+FFFD. Every WordPerfect character decoded to UTF-8
// passes through here.
void AppendWpCharUtf8(std::string& out, WpCharTable table, std::uint8_t set, std::uint8_t number);

// 6.0 text bytes as UTF-8: characters, the default accented letters
// 0x01-0x20, extended characters F0 n s F0, spaces and hyphens; line-end
// codes (single bytes and the D0 group) become "\n", soft line ends a
// blank. Other codes are stepped over; a code cut by the end of `text` ends
// the decoding.
std::string Wp6TextToUtf8(ByteSpan text);

// The text content of a 6.0 summary field record as UTF-8, read as
// Wp6TextToUtf8 reads the same text written out as 6.0 text bytes: each
// unit's character, codes from their low bytes, a hard return (F9 0A) as
// "\n". `ended` tells whether the text ended with its zero unit inside the
// record (not cut by the end of the record or by a code that does not fit).
struct SummaryUtf8 {
  std::string text;
  bool ended = false;
};
SummaryUtf8 Wp6SummaryTextToUtf8(ByteSpan packet, const SummaryField& field);

// 5.x text-stream bytes as UTF-8, up to the first zero byte: characters,
// extended characters C0 n s C0, hard line ends as "\n", soft line ends and
// hard spaces as blanks, hyphen codes as "-". Other codes are stepped
// over. At most `max_chars` characters are produced.
std::string Wp5TextToUtf8(ByteSpan text, std::size_t max_chars = SIZE_MAX);

// Whether `text` is well-formed UTF-8.
bool IsValidUtf8(ByteSpan text);
// `text` with every byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD.
std::string ToValidUtf8(ByteSpan text);

}  // namespace wp
