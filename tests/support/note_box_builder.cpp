#include "tests/support/note_box_builder.h"

#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"

namespace wptest {

namespace {

// A 5.x variable-length code whose length word is `length`: data of
// length - 4 bytes `fill`, the three closing bytes and the code byte.
wp::Bytes Wp5VariableOfLength(std::uint8_t code, std::uint8_t subcode, std::uint16_t length,
                              std::uint8_t fill) {
  wp::Bytes out = {code, subcode};
  wp::AppendLe16(out, length);
  for (std::size_t i = 4; i < length; ++i) out.push_back(fill);
  wp::AppendLe16(out, length);
  out.push_back(subcode);
  out.push_back(code);
  return out;
}

}  // namespace

wp::Bytes Wp5Text(std::string_view text) {
  wp::Bytes out;
  for (const char c : text) out.push_back(c == '\n' ? 0x0A : static_cast<std::uint8_t>(c));
  return out;
}

std::string CentredRow(std::string_view marker, int width) {
  const int n = static_cast<int>(marker.size());
  const int lead = n < width ? (width - n) / 2 : 0;
  return std::string(static_cast<std::size_t>(lead), ' ') + std::string(marker);
}

wp::Bytes Wp5Note(std::uint8_t subcode, const wp::Bytes& text, std::uint8_t n) {
  // Offsets 4.. of the code: the header up to the text.
  const std::size_t text_at = subcode == 0 ? (n + 1u) * 2 + 17 : 11;
  wp::Bytes data(text_at - 4, 0);
  if (subcode == 0) data[3] = n;  // offset 7
  data.insert(data.end(), text.begin(), text.end());
  return Wp5Variable(0xD6, subcode, data);
}

wp::Bytes Wp5NoteOfLength(std::uint8_t subcode, std::uint16_t length, std::uint8_t fill) {
  wp::Bytes out = Wp5VariableOfLength(0xD6, subcode, length, fill);
  if (subcode == 0 && length > 7) out[7] = 0;
  return out;
}

wp::Bytes Wp5Box(std::uint8_t kind, std::string_view caption, const wp::Bytes& text) {
  wp::Bytes data(115, 0);                                            // offsets 4 to 118
  wp::AppendLe16(data, static_cast<std::uint16_t>(caption.size()));  // offset 119
  data.insert(data.end(), caption.begin(), caption.end());
  data.insert(data.end(), text.begin(), text.end());
  return Wp5Variable(0xDA, kind, data);
}

wp::Bytes Wp5BoxOfLength(std::uint8_t kind, std::uint16_t length, std::uint8_t fill) {
  wp::Bytes out = Wp5VariableOfLength(0xDA, kind, length, fill);
  if (length >= 121) wp::PutLe16(out, 119, 0);
  return out;
}

wp::Bytes Wp5GraphicLine(std::uint8_t subcode) {
  return Wp5VariableOfLength(0xDA, subcode, 121, 0);
}

wp::Bytes Wp5ColumnDefinition(std::uint8_t type, std::uint8_t count) {
  wp::Bytes data(98, 0);  // offsets 4 to 101
  std::uint8_t d = count & 0x1F;
  if (type == 3) d |= 0x80;
  if (type == 2) d |= 0x40;
  data[97] = d;
  return Wp5Variable(0xD2, 1, data);
}

wp::Bytes Wp5EndOfPage(std::uint8_t subcode) {
  return Wp5Variable(0xD4, subcode, wp::Bytes(8, 0));
}

wp::Bytes Wp5PageNumber(std::uint16_t value) {
  wp::Bytes data(4, 0);
  wp::PutLe16(data, 2, value);  // offset 6
  return Wp5Variable(0xD3, 4, data);
}

wp::Bytes Wp5InsertedText(std::uint8_t subcode, std::string_view text) {
  wp::Bytes data(17, 0);  // offsets 4 to 20
  data.insert(data.end(), text.begin(), text.end());
  return Wp5Variable(0xD8, subcode, data);
}

wp::Bytes Wp5Char(std::uint8_t set, std::uint8_t number) {
  return {0xC0, number, set, 0xC0};
}

wp::Bytes Wp5Tab(std::uint8_t kind) {
  wp::Bytes out(9, 0);
  out[0] = 0xC1;
  out[1] = kind;
  out[8] = 0xC1;
  return out;
}

wp::Bytes Wp5Indent() {
  wp::Bytes out(11, 0);
  out[0] = 0xC2;
  out[10] = 0xC2;
  return out;
}

wp::Bytes Wp6TextPacketData(const wp::Bytes& text, std::size_t lead) {
  wp::Bytes out(lead, 0);
  wp::PutLe32(out, 2, static_cast<std::uint32_t>(lead));
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

wp::Bytes Wp6TextReferenceData(std::uint16_t target) {
  wp::Bytes out(4, 0);
  wp::PutLe16(out, 2, target);
  return out;
}

wp::Bytes Wp6NoteStart(std::uint8_t subgroup, std::uint16_t packet) {
  wp::Bytes data = {0, 1};
  wp::AppendLe16(data, packet);
  data.push_back(0);
  return Wp6Variable(0xD7, subgroup, data);
}

wp::Bytes Wp6Section(std::uint8_t code, std::uint8_t subgroup, std::uint16_t packet) {
  wp::Bytes data;
  if (packet != 0) {
    data = {0x80, 1};
    wp::AppendLe16(data, packet);
  } else {
    data = {0x00};
  }
  wp::AppendLe16(data, 1);  // one byte of data: the occurrence
  data.push_back(packet != 0 ? 3 : 0);
  return Wp6Variable(code, subgroup, data);
}

wp::Bytes Wp5Section(std::uint8_t subcode, std::uint8_t occurrence, const wp::Bytes& text) {
  wp::Bytes data(18, 0);  // offsets 4 to 21
  data[7] = occurrence;   // offset 11
  data.insert(data.end(), text.begin(), text.end());
  return Wp5Variable(0xD5, subcode, data);
}

wp::Bytes Wp6NoteEnd(std::uint8_t subgroup) {
  return Wp6Variable(0xD7, subgroup, wp::Bytes(2, 0));
}

wp::Bytes Wp6BoxAnchor(std::uint8_t subgroup, std::initializer_list<std::uint16_t> packets,
                       std::uint16_t flags) {
  wp::Bytes data = {0, static_cast<std::uint8_t>(packets.size())};
  for (std::uint16_t p : packets) wp::AppendLe16(data, p);
  data.insert(data.end(), 20, 0);
  wp::AppendLe16(data, flags);
  data.insert(data.end(), 2, 0);
  return Wp6Variable(0xDF, subgroup, data);
}

wp::Bytes Wp5TableDefinition(const std::vector<std::uint16_t>& widths, int count) {
  const auto n = static_cast<std::uint16_t>(count < 0 ? static_cast<int>(widths.size()) : count);
  wp::Bytes data = {0, 0};
  wp::AppendLe16(data, n);
  data.resize(data.size() + 16, 0);
  for (const std::uint16_t w : widths) wp::AppendLe16(data, w);
  data.resize(data.size() + 3 * widths.size(), 0);
  return Wp5Variable(0xD2, 11, data);
}

wp::Bytes Wp5TableCell(std::uint8_t column_span, std::uint8_t row_span) {
  return Wp5Variable(0xDC, 0, {0, column_span, row_span, 0, 0, 0});
}

wp::Bytes Wp6TableColumn(std::uint16_t width) {
  wp::Bytes data = {0};  // flags
  wp::AppendLe16(data, 17);
  data.push_back(0);
  wp::AppendLe16(data, width);
  data.resize(data.size() + 14, 0);
  const auto size = static_cast<std::uint16_t>(data.size() + 7);
  wp::AppendLe16(data, size);
  data.push_back(0xD4);
  return Wp6Variable(0xD4, 0x2C, data);
}

wp::Bytes Wp6TableCell(std::uint8_t subgroup, std::uint8_t column_span, std::uint8_t row_span) {
  wp::Bytes items = {0x84, 0, 0, 0, 0, 0, 0, 0, 0x84};
  if (column_span != 0 || row_span != 0) {
    items.insert(items.end(), {0x85, column_span, row_span, 0x85});
  }
  wp::Bytes data = {0};  // flags
  wp::AppendLe16(data, static_cast<std::uint16_t>(2 + items.size()));
  wp::AppendLe16(data, 0);  // no data that cannot be deleted
  data.insert(data.end(), items.begin(), items.end());
  const auto size = static_cast<std::uint16_t>(data.size() + 7);
  wp::AppendLe16(data, size);
  data.push_back(0xD0);
  return Wp6Variable(0xD0, subgroup, data);
}

}  // namespace wptest
