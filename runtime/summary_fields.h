// Summary fields as UTF-8 text under their names, for every output that
// lists them (garnelot's CSV and JSON Lines, quorvel's JSON Lines and HTML
// pages): 6.0 field records and 5.x summary strings read the same way,
// dates in ISO 8601. Pure: bytes in, text out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/bytes.h"
#include "formats/summary.h"

namespace wp {

// 1993-05-07; nothing for a day the calendar lacks (a 13th month, a
// February 30, February 29 outside a leap year, a year 0).
std::optional<std::string> IsoDate(unsigned year, unsigned month, unsigned day);
// The date (and time, when it holds one) of a 5.1 creation-date text such
// as "11-03-91 04:12p": 1991-11-03T16:12; nothing when the text is not of
// that form or names a day the calendar lacks.
std::optional<std::string> IsoDateOfWp5Text(std::string_view text);

// A 6.0 field record of summary packet `packet` as text (a date as
// IsoDate gives it); warnings for what is damaged in it.
std::optional<std::string> Wp6SummaryFieldText(ByteSpan packet, const SummaryField& field,
                                               std::vector<std::string>& warnings);
// Field `id` of a 5.x summary as text, when the summary's layout has it; a
// warning for a creation date of the 5.1 form that names no day.
std::optional<std::string> Wp5SummaryFieldText(const Wp5Summary& s, int id,
                                               std::vector<std::string>& warnings);

// Every field a summary holds, as (name, text) in field-number order: the
// names SummaryFieldNames gives.
using NamedFields = std::vector<std::pair<std::string, std::string>>;
NamedFields Wp6SummaryFields(ByteSpan packet);
NamedFields Wp5SummaryFields(const Wp5Summary& summary);

}  // namespace wp
