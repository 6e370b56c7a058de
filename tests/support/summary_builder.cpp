#include "tests/support/summary_builder.h"

namespace wptest {

wp::Bytes SummaryUnits(std::initializer_list<std::uint16_t> units) {
  wp::Bytes out;
  for (std::uint16_t u : units) wp::AppendLe16(out, u);
  return out;
}

wp::Bytes SummaryText(std::string_view text) {
  wp::Bytes out;
  for (char c : text) wp::AppendLe16(out, static_cast<unsigned char>(c));
  wp::AppendLe16(out, 0);
  return out;
}

wp::Bytes SummaryDateContent(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
  wp::Bytes out;
  wp::AppendLe16(out, year);
  out.push_back(month);
  out.push_back(day);
  return out;
}

wp::Bytes SummaryRecord(std::uint16_t identifier, std::string_view name, const wp::Bytes& content,
                        std::uint16_t flags, int length) {
  const wp::Bytes stored_name = SummaryText(name);
  const std::size_t total = 6 + stored_name.size() + content.size();
  wp::Bytes out;
  wp::AppendLe16(out, static_cast<std::uint16_t>(length >= 0 ? length : static_cast<int>(total)));
  wp::AppendLe16(out, identifier);
  wp::AppendLe16(out, flags);
  out.insert(out.end(), stored_name.begin(), stored_name.end());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

std::string Wp5ExtendedChar(std::uint8_t set, std::uint8_t number) {
  return std::string{'\xC0', static_cast<char>(number), static_cast<char>(set), '\xC0'};
}

wp::Bytes Wp5SummaryStrings(std::initializer_list<std::string> strings) {
  wp::Bytes out;
  for (const std::string& s : strings) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  }
  return out;
}

}  // namespace wptest
