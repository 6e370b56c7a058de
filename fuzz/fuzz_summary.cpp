// The summary fields of both generations: the record walk of a 6.0 summary
// packet with its summary characters and dates, and the strings of a 5.x
// summary packet. Input: the packet.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/summary.h"
#include "fuzz/fuzz_check.h"

namespace {

void CheckWp6Fields(wp::ByteSpan packet) {
  const auto kept = wp::ReadSummaryFields(packet, wp::UnknownSummaryFields::kKeep);
  const auto known = wp::ReadSummaryFields(packet, wp::UnknownSummaryFields::kSkip);

  std::size_t next_start = 0;
  std::size_t k = 0;
  for (const wp::SummaryField& field : kept) {
    // Records follow one another, each inside the packet.
    FUZZ_CHECK(field.start == next_start);
    FUZZ_CHECK(field.length >= 6);
    FUZZ_CHECK(field.start + 6 <= field.end && field.end <= packet.size());
    FUZZ_CHECK(field.start + 6 <= field.content && field.content <= field.end);
    next_start = field.start + field.length;

    const bool is_known = field.identifier >= 1 && field.identifier <= wp::kSummaryFieldCount;
    FUZZ_CHECK(wp::SummaryFieldNames(field.identifier).empty() == !is_known);
    if (is_known) {
      FUZZ_CHECK(k < known.size() && known[k].start == field.start);
      ++k;
    }

    // The content's characters step forward and stay in the record.
    std::size_t at = field.content;
    while (at + 2 <= field.end) {
      const auto units = wp::SummaryCharUnits(packet, at, field.end);
      if (!units) break;
      FUZZ_CHECK(*units >= 1 && at + 2 * *units <= field.end);
      at += 2 * *units;
    }

    if (const auto date = wp::ReadSummaryDate(packet, field)) {
      FUZZ_CHECK(field.content + 4 <= field.end);
      const std::string text = wp::FormatSummaryDate(date->year, date->month, date->day);
      unsigned year = 0, month = 0, day = 0;
      FUZZ_CHECK(std::sscanf(text.c_str(), "%u/%u/%u", &year, &month, &day) == 3);
      FUZZ_CHECK(year == date->year && month == date->month && day == date->day);
    }
  }
  FUZZ_CHECK(k == known.size());
}

// A zero byte ends a 5.x summary string unless it is the number or the set
// of an extended character C0 n s C0, which the string keeps whole.
bool HasLoneZeroByte(const std::string& text) {
  const wp::ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = wp::Wp5StringCharLength(bytes, at);
    if (length == 1 && bytes[at] == 0) return true;
    at += length;
  }
  return false;
}

void CheckWp5Strings(wp::ByteSpan packet) {
  const wp::Wp5Summary s = wp::ReadWp5Summary(packet);
  FUZZ_CHECK(s.layout == wp::DecideWp5SummaryLayout(s.creation_date));
  const std::vector<const std::string*> strings = {
      &s.creation_date, &s.descriptive_name, &s.descriptive_type, &s.subject,
      &s.author,        &s.typist,           &s.account,          &s.keywords};
  std::size_t total = s.abstract.size();
  for (const std::string* text : strings) {
    FUZZ_CHECK(text->size() <= wp::kWp5SummaryStringMax);
    FUZZ_CHECK(!HasLoneZeroByte(*text));
    total += text->size();
  }
  if (s.layout == wp::Wp5SummaryLayout::k51) {
    // The name ends at the first character boundary from its 68th byte on:
    // an extended character there (4 bytes) stays whole in the name.
    constexpr std::size_t kLongestName = wp::kWp5DescriptiveNameLength + 3;
    FUZZ_CHECK(s.descriptive_name.size() <= kLongestName);
    FUZZ_CHECK(s.descriptive_type.empty() ||
               s.descriptive_name.size() >= wp::kWp5DescriptiveNameLength);
  } else {
    FUZZ_CHECK(s.descriptive_type.empty() && s.account.empty() && s.keywords.empty());
  }
  // Nothing is made up: the strings come from the packet's bytes.
  FUZZ_CHECK(total <= packet.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const wp::ByteSpan packet(data, size);
  CheckWp6Fields(packet);
  CheckWp5Strings(packet);
  return 0;
}
