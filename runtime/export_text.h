// Pieces of the machine-readable outputs (CSV and JSON Lines) that every
// program writing them shares: times in ISO 8601, bytes in base64, and the
// quoted cells of RFC 4180.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/bytes.h"

namespace wp {

// 2026-12-16T17:03:31Z
std::string IsoUtcTime(std::int64_t seconds_since_epoch);
// RFC 4648 base64 with padding.
std::string Base64(ByteSpan bytes);
// One quoted cell with its quotes doubled, after a comma unless it is the
// first of `row`; a line end inside stays inside the quotes.
void AppendCsvField(std::string_view text, std::string& row);

}  // namespace wp
