// Builders of the codes behind notes, boxes, columns and page numbers of
// WordPerfect 5.x and 6.0 text, and of the 6.0 packets that hold note and
// box text, for the renderer's tests. Each returns the bytes of one code or
// packet, lengths filled in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytes.h"

namespace wptest {

// 5.x text: "\n" becomes the hard return 0x0A, every other character its
// own byte.
wp::Bytes Wp5Text(std::string_view text);

// How a marker centred within `width` columns reads as a row (trailing
// blanks dropped): (width - length) div 2 spaces, then the marker.
std::string CentredRow(std::string_view marker, int width = 75);

// --- 5.x codes ---

// A footnote or endnote code (0xD6) holding `text`. Subcode 0 keeps its
// text after a header of (n + 1) * 2 + 17 bytes, n being the byte at offset
// 7; any other subcode after 11 bytes.
wp::Bytes Wp5Note(std::uint8_t subcode, const wp::Bytes& text, std::uint8_t n = 0);
// A note code whose length word is `length` and whose data is `fill`
// bytes: for codes longer than the reading window or shorter than their
// own header.
wp::Bytes Wp5NoteOfLength(std::uint8_t subcode, std::uint16_t length, std::uint8_t fill = 'n');

// A box code (0xDA, `kind` 0-4): 117 bytes of box data, the 16-bit caption
// length at offset 119, the caption from offset 121, then the box text.
// Without caption and text the length word is 121.
wp::Bytes Wp5Box(std::uint8_t kind, std::string_view caption, const wp::Bytes& text);
// A box code whose length word is `length`, data `fill`.
wp::Bytes Wp5BoxOfLength(std::uint8_t kind, std::uint16_t length, std::uint8_t fill = 'b');
// A graphic line: 0xDA with subcode 5 (horizontal) or 6 (vertical), 125
// bytes.
wp::Bytes Wp5GraphicLine(std::uint8_t subcode);

// Column definition (0xD2 subcode 1): the byte at offset 101 holds the
// column count in its low five bits, type 3 in bit 7, type 2 in bit 6.
wp::Bytes Wp5ColumnDefinition(std::uint8_t type, std::uint8_t count);
// End of page (0xD4 subcode 0, or another subcode).
wp::Bytes Wp5EndOfPage(std::uint8_t subcode = 0);
// New page number (0xD3 subcode 4): `value` at offset 6; bit 15 asks for
// lower-case roman numerals.
wp::Bytes Wp5PageNumber(std::uint16_t value);
// Inserted text (0xD8): subcode 1 carries `text` from offset 21.
wp::Bytes Wp5InsertedText(std::uint8_t subcode, std::string_view text = {});
// A 5.x extended character (0xC0): set and number.
wp::Bytes Wp5Char(std::uint8_t set, std::uint8_t number);
// Tab or alignment (0xC1) whose first data byte is `kind`.
wp::Bytes Wp5Tab(std::uint8_t kind);
// Indent (0xC2).
wp::Bytes Wp5Indent();

// --- 6.0 codes and packets ---

// Data of a type-8 packet: `lead` bytes (at least 6) whose 32-bit word at
// offset 2 says where the text begins, then `text`.
wp::Bytes Wp6TextPacketData(const wp::Bytes& text, std::size_t lead = 6);
// Data of a type-27 packet naming packet `target`.
wp::Bytes Wp6TextReferenceData(std::uint16_t target);

// Note start (0xD7 subgroup 0 footnote, 2 endnote) naming the packet of the
// note's text; note end (subgroup 1 or 3).
wp::Bytes Wp6NoteStart(std::uint8_t subgroup, std::uint16_t packet);
wp::Bytes Wp6NoteEnd(std::uint8_t subgroup);

// A header, footer or watermark (0xD6, subgroups 0-5) or a comment (0xD4
// subgroup 0x1D) naming the text packet `packet`; packet 0 gives a code
// that names none (as a code ending a header does).
wp::Bytes Wp6Section(std::uint8_t code, std::uint8_t subgroup, std::uint16_t packet);
// A 5.x header, footer or watermark (0xD5, subcodes 0-5): the occurrence
// byte at offset 11, the text from offset 22.
wp::Bytes Wp5Section(std::uint8_t subcode, std::uint8_t occurrence, const wp::Bytes& text);

// Box-anchor flag word bits: a caption, a text, and the packets that stand
// before them in the list.
inline constexpr std::uint16_t kBoxCaption = 0x1000;
inline constexpr std::uint16_t kBoxText = 0x2000;
inline constexpr std::uint16_t kBoxExtra4000 = 0x4000;
inline constexpr std::uint16_t kBoxExtra8000 = 0x8000;
// Box anchor (0xDF): count of packet numbers at offset 5, the numbers from
// offset 6, 20 data bytes, the flag word, two more bytes.
wp::Bytes Wp6BoxAnchor(std::uint8_t subgroup, std::initializer_list<std::uint16_t> packets,
                       std::uint16_t flags);

// --- Tables ---

// A 5.x table definition (0xD2 subcode 11) of `widths.size()` columns: the
// column count word at offset 6, then (after 16 bytes of other values) the
// widths, a word of attributes and a byte of alignment for each column.
// `count` writes another column count.
wp::Bytes Wp5TableDefinition(const std::vector<std::uint16_t>& widths, int count = -1);
// A 5.x table cell code (0xDC subcode 0) over `column_span` columns and
// `row_span` rows (0, 0: spans not given).
wp::Bytes Wp5TableCell(std::uint8_t column_span = 0, std::uint8_t row_span = 0);
// A 6.0 table column code (0xD4 0x2C) of width `width` (1/1200 inch).
wp::Bytes Wp6TableColumn(std::uint16_t width);
// A 6.0 table cell (0xD0 0x0A) or row (0x0B-0x10) code whose items give
// the spans (0, 0: no span item), after an item of cell information.
wp::Bytes Wp6TableCell(std::uint8_t subgroup, std::uint8_t column_span = 0,
                       std::uint8_t row_span = 0);

}  // namespace wptest
