#include "tools/summary-merger/merge_format.h"

#include <cstdio>

#include "formats/text_stream.h"

namespace wp::garnelot {
namespace {

// WordPerfect character set and number of each code page 437 character
// that is not written as itself.
struct SetAndNumber {
  std::uint8_t set;
  std::uint8_t number;
};
constexpr SetAndNumber kControlChars[32] = {
    {0, 0},  {5, 7},  {5, 8},  {5, 0},  {5, 1},  {5, 2},  {5, 3},  {4, 0},
    {5, 18}, {4, 1},  {5, 19}, {5, 4},  {5, 5},  {5, 9},  {5, 10}, {5, 6},
    {6, 27}, {6, 28}, {6, 26}, {5, 13}, {4, 5},  {4, 6},  {5, 11}, {5, 15},
    {6, 23}, {6, 24}, {6, 21}, {6, 22}, {5, 17}, {6, 25}, {6, 29}, {6, 30}};
constexpr SetAndNumber kHighChars[128] = {
    {1, 38}, {1, 71}, {1, 41}, {1, 29}, {1, 31},  {1, 33}, {1, 35}, {1, 39}, {1, 43}, {1, 45},
    {1, 47}, {1, 53}, {1, 51}, {1, 55}, {1, 30},  {1, 34}, {1, 40}, {1, 37}, {1, 36}, {1, 61},
    {1, 63}, {1, 65}, {1, 69}, {1, 73}, {1, 139}, {1, 62}, {1, 70}, {4, 19}, {4, 11}, {4, 12},
    {4, 13}, {4, 14}, {1, 27}, {1, 49}, {1, 59},  {1, 67}, {1, 57}, {1, 56}, {4, 15}, {4, 16},
    {4, 8},  {5, 16}, {6, 20}, {4, 17}, {4, 18},  {4, 7},  {4, 9},  {4, 10}, {3, 0},  {3, 1},
    {3, 2},  {3, 9},  {3, 16}, {3, 40}, {3, 44},  {3, 35}, {3, 31}, {3, 27}, {3, 20}, {3, 22},
    {3, 23}, {3, 36}, {3, 32}, {3, 11}, {3, 13},  {3, 17}, {3, 15}, {3, 14}, {3, 8},  {3, 18},
    {3, 38}, {3, 42}, {3, 24}, {3, 21}, {3, 28},  {3, 26}, {3, 25}, {3, 19}, {3, 29}, {3, 45},
    {3, 41}, {3, 43}, {3, 39}, {3, 37}, {3, 33},  {3, 30}, {3, 34}, {3, 46}, {3, 47}, {3, 12},
    {3, 10}, {3, 3},  {3, 7},  {3, 4},  {3, 6},   {3, 5},  {8, 1},  {1, 23}, {8, 6},  {8, 33},
    {8, 36}, {8, 37}, {8, 25}, {8, 41}, {8, 44},  {8, 17}, {8, 50}, {8, 9},  {6, 19}, {8, 45},
    {8, 11}, {6, 16}, {6, 14}, {6, 1},  {6, 3},   {6, 2},  {7, 0},  {7, 1},  {6, 8},  {6, 13},
    {6, 36}, {6, 31}, {6, 32}, {7, 4},  {4, 21},  {4, 20}, {4, 2},  {0, 255}};

void Append(Bytes& out, ByteSpan bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// A merge code that ends a field or a record, met in a summary text: copied
// into the record it would split it, shifting every field after it.
bool EndsAFieldOrRecord(ByteSpan packet, std::size_t at, std::size_t units) {
  if (packet[at] != kFieldEnd[0] || units < 2) return false;
  const std::uint8_t subcode = packet[at + 2];
  return subcode == kFieldEnd[1] || subcode == kRecordEnd[1];
}

}  // namespace

void MergeTextEncode(std::string_view text, Bytes& out) {
  for (char ch : text) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (c == 0x20) {
      out.push_back(0x80);
    } else if (c > 0x20 && c < 0x80) {
      out.push_back(c);
    } else {
      const SetAndNumber sn = c < 0x20 ? kControlChars[c] : kHighChars[c - 0x80];
      out.insert(out.end(), {0xF0, sn.number, sn.set, 0xF0});
    }
  }
}

void EndField(Bytes& out) {
  Append(out, kFieldEnd);
  Append(out, kHardReturnCode);
}

void EndRecord(Bytes& out) {
  Append(out, kRecordEnd);
  Append(out, kHardPageEnd);
}

void SummaryToMergeText(ByteSpan packet, const SummaryField& field, Bytes& out) {
  const std::size_t end = std::min(field.end, packet.size());
  std::size_t at = field.content;
  while (at + 2 <= end) {
    const std::uint8_t low = packet[at];
    const std::uint8_t high = packet[at + 1];
    if (low == 0 && high == 0) break;
    const auto units = SummaryCharUnits(packet, at, end);
    if (!units) break;  // a code that does not fit in the record ends the text
    if (high == 0) {
      if (low == 0x20) {
        out.push_back(0x80);
      } else if (low < kWp6FirstVariableCode) {
        out.push_back(low);
      } else if (low != 0xFF && !EndsAFieldOrRecord(packet, at, *units)) {
        for (std::size_t u = 0; u < *units; ++u) out.push_back(packet[at + 2 * u]);
      }
    } else if (high <= 14) {
      out.insert(out.end(), {0xF0, low, high, 0xF0});
    } else if (high == 0xF9 && low == 0x0A) {
      Append(out, kHardReturnCode);
    }
    at += 2 * *units;
  }
}

void TopOfFileText(ByteSpan block, Bytes& out) {
  const std::size_t n = block.size();
  std::size_t p = 0;  // 0-based position of the next byte
  std::size_t count = 1;
  int hidden = 0;
  std::array<bool, kLastTrackedAttribute + 1> on{};
  while (p < n && count <= kTopOfFileLimit) {
    const std::uint8_t b = block[p];
    if (b == 0x00) {
      ++p;
    } else if (b <= 0xB3) {
      if (hidden == 0) {
        out.push_back(b);
        ++count;
      }
      ++p;
    } else if (b <= 0xCF) {
      if (hidden == 0) {
        Append(out, kHardReturnCode);
        count += kHardReturnCode.size();
      }
      ++p;
    } else if (b <= 0xE2) {
      // A variable-length code must lie in the block with room to spare;
      // a size below its own 4-byte head would never move on.
      if (p + 4 > n) break;
      const std::size_t size = GetLe16(block, p + 2);
      if (size < 4 || p + 1 + size > n) break;
      if (hidden == 0 && b == 0xD0) {
        Append(out, kHardReturnCode);
        count += kHardReturnCode.size();
      } else if (hidden == 0 && b == 0xE0) {
        out.push_back(0x80);
        ++count;
      }
      p += size;
    } else if (b <= 0xEF) {
      ++p;
    } else if (b == 0xFF) {
      ++p;
    } else {
      const std::size_t length = Wp6FixedLengths[b - kWp6FirstFixedCode];
      if (p + length > n) break;  // a code cut by the end of the block ends the text
      if (b == 0xF0) {
        if (hidden == 0) {
          Append(out, block.subspan(p, 4));
          count += 4;
        }
      } else if (b == 0xF1) {
        if (block[p + 1] == 0) {
          ++hidden;
        } else if (block[p + 1] == 1 && hidden > 0) {
          --hidden;
        }
      } else if (b == 0xF2 || b == 0xF3) {
        const int attribute = block[p + 1] & 0x3F;
        if (hidden == 0 && attribute <= kLastTrackedAttribute) {
          on[static_cast<std::size_t>(attribute)] = (b == 0xF2);
          Append(out, block.subspan(p, 3));
        }
      }
      p += length;
    }
  }
  for (int a = 0; a <= kLastTrackedAttribute; ++a) {
    if (on[static_cast<std::size_t>(a)]) {
      out.insert(out.end(), {0xF3, static_cast<std::uint8_t>(a), 0xF3});
      count += 3;
    }
  }
}

std::string PackedDateText(std::uint32_t packed_time) {
  const unsigned date = packed_time >> 16;
  return FormatSummaryDate(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
}

std::string SizeText(std::uint64_t size) {
  char text[32];
  std::snprintf(text, sizeof text, "%7llu", static_cast<unsigned long long>(size));
  return text;
}

LoadedSummary MakeLoadedSummary(Bytes packet) {
  LoadedSummary s;
  s.packet = std::move(packet);
  SummaryWalk walk = WalkSummaryFields(s.packet);
  for (const SummaryField& f : walk.fields) s.fields[f.identifier] = f;
  s.stopped_early = walk.stopped_early;
  s.unknown_identifiers = walk.unknown_identifiers;
  return s;
}

namespace {

// A stored field: a date as its digits, a text through SummaryToMergeText.
void AppendStoredField(const LoadedSummary& summary, const SummaryField& field, Bytes& out) {
  if (field.IsDate()) {
    if (const auto date = ReadSummaryDate(summary.packet, field)) {
      const std::string text = FormatSummaryDate(date->year, date->month, date->day);
      out.insert(out.end(), text.begin(), text.end());
    }
  } else {
    SummaryToMergeText(summary.packet, field, out);
  }
}

bool IsBlankAbstract(const LoadedSummary& summary, const std::optional<SummaryField>& field) {
  if (!field) return true;
  const std::size_t end = std::min(field->end, summary.packet.size());
  if (field->content + 2 > end) return true;
  return summary.packet[field->content] == 0 && summary.packet[field->content + 1] == 0;
}

}  // namespace

AbstractText ChooseAbstract(const RecordFacts& facts, const LoadedSummary* summary,
                            const AbstractChoice& choice) {
  if (facts.password_protected) return AbstractText::kPassworded;
  if (summary == nullptr) {
    return choice.top_for_missing ? AbstractText::kTopOfFile : AbstractText::kEmpty;
  }
  const auto& abstract = summary->fields[kSummaryAbstract];
  if (choice.replace_abstract || (choice.top_if_blank && IsBlankAbstract(*summary, abstract))) {
    return AbstractText::kTopOfFile;
  }
  return abstract ? AbstractText::kStored : AbstractText::kEmpty;
}

bool NeedsTopOfFile(const RecordFacts& facts, const LoadedSummary* summary,
                    const WantedFields& wanted, const AbstractChoice& choice) {
  return wanted[kSummaryAbstract] &&
         ChooseAbstract(facts, summary, choice) == AbstractText::kTopOfFile;
}

void AppendRecord(const RecordFacts& facts, const LoadedSummary* summary,
                  const WantedFields& wanted, const AbstractChoice& choice, ByteSpan top_of_file,
                  Bytes& out) {
  const std::size_t dot = facts.entry_name.find('.');
  const std::string name = facts.entry_name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : facts.entry_name.substr(dot + 1);
  for (const std::string& text :
       {facts.volume_label, facts.directory, name, extension, SizeText(facts.size)}) {
    MergeTextEncode(text, out);
    EndField(out);
  }
  const std::string date = PackedDateText(facts.packed_time);
  out.insert(out.end(), date.begin(), date.end());
  EndField(out);

  if (wanted[kSummaryAbstract]) {
    switch (ChooseAbstract(facts, summary, choice)) {
      case AbstractText::kEmpty:
        break;
      case AbstractText::kPassworded:
        MergeTextEncode("Passworded", out);
        break;
      case AbstractText::kTopOfFile:
        TopOfFileText(top_of_file, out);
        break;
      case AbstractText::kStored:
        AppendStoredField(*summary, *summary->fields[kSummaryAbstract], out);
        break;
    }
    EndField(out);
  }
  for (int id = 2; id <= kSummaryFieldCount; ++id) {
    if (!wanted[static_cast<std::size_t>(id)]) continue;
    if (summary != nullptr) {
      if (const auto& field = summary->fields[static_cast<std::size_t>(id)]) {
        AppendStoredField(*summary, *field, out);
      }
    }
    EndField(out);
  }
  EndRecord(out);
}

}  // namespace wp::garnelot
