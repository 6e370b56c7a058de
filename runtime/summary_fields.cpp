/*
 * Turns the summary fields of both formats into pairs of label and UTF-8 text. The two list
 * functions at the end go through the fields, hand each one to the per-field function of its
 * format and keep what comes back. Dates of both formats pass through IsoDate, where the calendar
 * is checked; a 5.x date text is split into numbers by ParseWp5DateText first. The per-field
 * functions add their warnings to the caller's vector, while the list functions use a vector of
 * their own and return the fields alone.
 */
#include "runtime/summary_fields.h"

#include <cstdio>

#include "formats/summary_text.h"

namespace wp {
namespace {

using namespace wp5_summary_fields;

ByteSpan AsBytes(std::string_view text) {
  return ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string FieldLabel(int id) {
  return std::string(SummaryFieldNames(id));
}

std::string TrimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Reads at most five digits from `at` on and leaves `at` just behind them. `digits` is the count
// read, so 0 tells "no number" apart from a number that is zero. The cap holds the value to 99999,
// and a sixth digit stays unread, to fail the caller's next check.
unsigned TakeNumber(std::string_view text, std::size_t& at, std::size_t& digits) {
  unsigned value = 0;
  digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 5) {
    value = value * 10 + static_cast<unsigned>(text[at] - '0');
    ++at;
    ++digits;
  }
  return value;
}

bool IsDateSeparator(char c) {
  return c == '-' || c == '/' || c == '.';
}

bool IsLeapYear(unsigned year) {
  // By the last clause 2000 is a leap year; 1900 fails both.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, since it indexes the table; IsoDate checks it before calling.
unsigned DaysInMonth(unsigned year, unsigned month) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The numbers of a 5.1 creation-date text, month-day-year and an optional
// hour:minute with am or pm, the calendar not yet looked at; nothing when
// the text is not of that form.
struct Wp5DateText {
  unsigned year = 0;
  unsigned month = 0;
  unsigned day = 0;
  bool has_time = false;
  unsigned hour = 0;
  unsigned minute = 0;
};

// "11-03-91 04:12p" gives month 11, day 3, year 1991, hour 16 and minute 12. Only the form and the
// range of the time are judged here: "13-45-91" parses, and IsoDate refuses it later.
// Wp5SummaryFieldText relies on that difference to tell a wrong date from another way of writing
// one.
std::optional<Wp5DateText> ParseWp5DateText(std::string_view text) {
  Wp5DateText d;
  std::size_t at = 0;
  std::size_t digits = 0;
  d.month = TakeNumber(text, at, digits);
  if (digits < 1 || digits > 2 || at >= text.size() || !IsDateSeparator(text[at])) return {};
  ++at;
  d.day = TakeNumber(text, at, digits);
  if (digits < 1 || digits > 2 || at >= text.size() || !IsDateSeparator(text[at])) return {};
  ++at;
  d.year = TakeNumber(text, at, digits);
  if (digits != 2 && digits != 4) return {};
  // Two-digit years turn at 80: 79 becomes 2079 and 80 becomes 1980. Four digits are taken as they
  // stand.
  if (digits == 2) d.year += d.year < 80 ? 2000 : 1900;
  while (at < text.size() && text[at] == ' ') ++at;
  if (at == text.size()) return d;
  d.has_time = true;
  d.hour = TakeNumber(text, at, digits);
  if (digits < 1 || digits > 2 || at >= text.size() || text[at] != ':') return {};
  ++at;
  d.minute = TakeNumber(text, at, digits);
  if (digits != 2 || d.hour > 23 || d.minute > 59) return {};
  if (at < text.size() &&
      (text[at] == 'a' || text[at] == 'p' || text[at] == 'A' || text[at] == 'P')) {
    const bool pm = text[at] == 'p' || text[at] == 'P';
    // With an a or p the hour must be one of a twelve-hour clock, so "0:30a" and "13:00p" are
    // refused, though 0 and 13 pass without the letter.
    if (d.hour < 1 || d.hour > 12) return {};
    // The remainder turns 12 into 0 before the half day is added: 12a gives 0, 12p gives 12 and 4p
    // gives 16.
    d.hour = d.hour % 12 + (pm ? 12 : 0);
    ++at;
    if (at < text.size() && (text[at] == 'm' || text[at] == 'M')) ++at;
  }
  // Text left over after the time refuses the whole, trailing blanks included.
  if (at != text.size()) return {};
  return d;
}

}  // namespace

std::optional<std::string> IsoDate(unsigned year, unsigned month, unsigned day) {
  // The calendar has no year 0: 1 BC is followed by AD 1.
  if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
  if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, month, day);
  return std::string(text);
}

std::optional<std::string> IsoDateOfWp5Text(std::string_view text) {
  const std::optional<Wp5DateText> parsed = ParseWp5DateText(text);
  if (!parsed) return std::nullopt;
  std::optional<std::string> date = IsoDate(parsed->year, parsed->month, parsed->day);
  // Without a valid day the time is dropped too, and the empty `date` goes back as it is.
  if (!date || !parsed->has_time) return date;
  char time[16];
  std::snprintf(time, sizeof time, "T%02u:%02u", parsed->hour, parsed->minute);
  return *date + time;
}

// A 6.0 field record as text; warnings for what is damaged in it.
std::optional<std::string> Wp6SummaryFieldText(ByteSpan packet, const SummaryField& field,
                                               std::vector<std::string>& warnings) {
  const std::string label = FieldLabel(field.identifier);
  if (field.IsDate()) {
    const auto date = ReadSummaryDate(packet, field);
    if (!date) {
      warnings.push_back(label + ": record too short for a date");
      return std::nullopt;
    }
    // A date field left blank holds zeros: no date, and nothing wrong.
    if (date->year == 0 && date->month == 0 && date->day == 0) return std::nullopt;
    auto iso = IsoDate(date->year, date->month, date->day);
    if (!iso) {
      warnings.push_back(label +
                         ": not a date: " + FormatSummaryDate(date->year, date->month, date->day));
    }
    return iso;
  }
  SummaryUtf8 text = Wp6SummaryTextToUtf8(packet, field);
  // A text cut short is still returned, with the warning beside it; a damaged date gives a warning
  // and no text.
  if (!text.ended) warnings.push_back(label + ": text cut short");
  return std::move(text.text);
}

// A field of a 5.x summary as text; a warning for a creation date of the
// 5.1 form that names no day of the calendar.
std::optional<std::string> Wp5SummaryFieldText(const Wp5Summary& s, int id,
                                               std::vector<std::string>& warnings) {
  // Account, descriptive type and keywords are given for the 5.1 layout only; for another layout
  // they are nothing, without a warning.
  const bool v51 = s.layout == Wp5SummaryLayout::k51;
  switch (id) {
    case kSummaryAbstract:
      return Wp5TextToUtf8(s.abstract);
    case kAccount:
      if (v51) return Wp5TextToUtf8(AsBytes(s.account));
      return std::nullopt;
    case kAuthor:
      return Wp5TextToUtf8(AsBytes(s.author));
    case kCreationDate: {
      // The blanks must go before parsing: the parser skips them after the year but not after a
      // time, so "11-03-91 04:12p " would otherwise count as another form and stay as written.
      std::string text = TrimTrailingBlanks(Wp5TextToUtf8(AsBytes(s.creation_date)));
      if (auto iso = IsoDateOfWp5Text(text)) return iso;
      // Another way of writing a date stays as written; numbers of the 5.1
      // form that make no date are no date.
      if (!ParseWp5DateText(text)) return text;
      warnings.push_back(FieldLabel(kCreationDate) + ": not a date: " + text);
      return std::nullopt;
    }
    case kDescriptiveName:
      return TrimTrailingBlanks(Wp5TextToUtf8(AsBytes(s.descriptive_name)));
    case kDescriptiveType:
      if (v51) return TrimTrailingBlanks(Wp5TextToUtf8(AsBytes(s.descriptive_type)));
      return std::nullopt;
    case kKeywords:
      if (v51) return Wp5TextToUtf8(AsBytes(s.keywords));
      return std::nullopt;
    case kSubject:
      return Wp5TextToUtf8(AsBytes(s.subject));
    case kTypist:
      return Wp5TextToUtf8(AsBytes(s.typist));
    default:
      return std::nullopt;
  }
}

NamedFields Wp6SummaryFields(ByteSpan packet) {
  NamedFields fields;
  std::vector<std::string> warnings;
  for (const SummaryField& field : ReadSummaryFields(packet)) {
    if (auto text = Wp6SummaryFieldText(packet, field, warnings)) {
      fields.emplace_back(FieldLabel(field.identifier), std::move(*text));
    }
  }
  return fields;
}

NamedFields Wp5SummaryFields(const Wp5Summary& summary) {
  NamedFields fields;
  std::vector<std::string> warnings;
  // Counting through the ids gives the field-number order; an id that the switch does not know
  // yields nothing and is passed over.
  for (int id = 1; id <= kSummaryFieldCount; ++id) {
    auto text = Wp5SummaryFieldText(summary, id, warnings);
    // An empty 5.x string counts as a field not filled in. Wp6SummaryFields differs: it lists a
    // text record even when its text is empty.
    if (text && !text->empty()) fields.emplace_back(FieldLabel(id), std::move(*text));
  }
  return fields;
}

}  // namespace wp
