// Writes WordPerfect 6.0 documents that carry a document summary, for
// timings of the summary merger: each has a 496-byte header extension, an
// index of three packets (printer data, summary, a deleted packet), a
// summary of eight fields and about 3 KB of text with codes.
//
//   make_summary_docs DIR [COUNT]
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps the low 16 bits of v, low byte first; larger values lose their upper bits.
void Le16(Bytes& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Le32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Writes each byte as a 16-bit unit and ends with a zero unit, so "Author" takes (6 + 1) * 2 = 14
// bytes. The loop variable is unsigned so that bytes above 0x7F are not sign-extended.
void Units(Bytes& out, const std::string& text) {
  for (unsigned char c : text) Le16(out, c);
  Le16(out, 0);
}

// Builds the record apart from `out`, because its first two bytes hold its own length, known only
// at the end. For id 5, "Author" and "A. N. Author" give 6 + 14 + 26 = 46 bytes, length field
// included. The length must fit in 16 bits.
void TextRecord(Bytes& out, unsigned id, const std::string& name, const std::string& text) {
  Bytes rec;
  Le16(rec, 0);
  Le16(rec, id);
  Le16(rec, 0);
  Units(rec, name);
  Units(rec, text);
  rec[0] = static_cast<std::uint8_t>(rec.size());
  rec[1] = static_cast<std::uint8_t>(rec.size() >> 8);
  out.insert(out.end(), rec.begin(), rec.end());
}

// Has the same layout as TextRecord up to the name, but with 4 in the third field and four raw
// bytes for the date in place of a text. "Creation Date" makes 6 + 28 + 4 = 38 bytes.
void DateRecord(Bytes& out, unsigned id, const std::string& name, unsigned year, unsigned month,
                unsigned day) {
  Bytes rec;
  Le16(rec, 0);
  Le16(rec, id);
  Le16(rec, 4);
  Units(rec, name);
  Le16(rec, year);
  rec.push_back(static_cast<std::uint8_t>(month));
  rec.push_back(static_cast<std::uint8_t>(day));
  rec[0] = static_cast<std::uint8_t>(rec.size());
  rec[1] = static_cast<std::uint8_t>(rec.size() >> 8);
  out.insert(out.end(), rec.begin(), rec.end());
}

Bytes Document(int n) {
  const std::string number = std::to_string(n);
  Bytes summary;
  // The day stays within 1 to 28, so it exists in every month: n = 30 gives 3 July.
  DateRecord(summary, 14, "Creation Date", 1993, 1 + n % 12, 1 + n % 28);
  TextRecord(summary, 17, "Descriptive Name", "Quarterly report number " + number);
  TextRecord(summary, 18, "Descriptive Type", "Report");
  TextRecord(summary, 5, "Author", "A. N. Author");
  TextRecord(summary, 48, "Typist", "T. Y. Pist");
  TextRecord(summary, 46, "Subject", "Sales of region " + std::to_string(n % 17));
  TextRecord(summary, 26, "Keywords", "sales, regions, quarter");
  TextRecord(summary, 1, "Abstract",
             "The figures of the quarter for every region, with remarks on the trends seen "
             "since the last report and a forecast for the next quarter.");

  Bytes text;
  text.insert(text.end(), {0xF2, 12, 0xF2});
  for (char c : std::string("Quarterly report ")) text.push_back(static_cast<std::uint8_t>(c));
  text.insert(text.end(), {0xF3, 12, 0xF3, 0xCC});
  // The text starts with 24 bytes and each pass adds 46 of sentence and 7 of codes, so the loop
  // ends after 57 passes at 3045 bytes.
  while (text.size() < 3000) {
    for (char c : std::string("Sales rose in the north and fell in the south."))
      text.push_back(c == ' ' ? 0x80 : static_cast<std::uint8_t>(c));
    text.insert(text.end(), {0xD0, 0x01, 0x06, 0x00, 0x00, 0xD0, 0xCC});
  }

  const Bytes printer(300, 0x11);
  // All offsets are worked out before anything is written, and the appends below must keep to the
  // same order and sizes. The index begins at 512 and its four 14-byte slots, the first being its
  // own header, put the printer data at 568 and the summary at 868. The text follows at 868 plus
  // the summary's size, which varies with n.
  const std::uint32_t index_start = 16 + 496;
  const std::uint32_t data_start = index_start + 14 * 4;
  const std::uint32_t summary_at = data_start + static_cast<std::uint32_t>(printer.size());
  const std::uint32_t doc_at = summary_at + static_cast<std::uint32_t>(summary.size());
  Bytes out = {0xFF, 'W', 'P', 'C'};
  Le32(out, doc_at);
  out.insert(out.end(), {1, 10, 2, 1});
  Le16(out, 0);
  Le16(out, index_start);
  // Zero-fills from byte 16 up to the index; bytes 20 to 23 are filled in at the end.
  out.resize(index_start, 0);
  out.insert(out.end(), {2, 0});
  // The count includes the index header as well as the three entries.
  Le16(out, 4);
  out.resize(out.size() + 10, 0);
  // Appends exactly 14 bytes, the slot size that data_start relies on.
  auto entry = [&](std::uint8_t type, std::uint32_t size, std::uint32_t offset) {
    out.push_back(0);
    out.push_back(type);
    Le16(out, 0);
    Le16(out, 0);
    Le32(out, size);
    Le32(out, offset);
  };
  entry(0x23, static_cast<std::uint32_t>(printer.size()), data_start);
  entry(18, static_cast<std::uint32_t>(summary.size()), summary_at);
  entry(0, 0, doc_at);
  out.insert(out.end(), printer.begin(), printer.end());
  out.insert(out.end(), summary.begin(), summary.end());
  out.insert(out.end(), text.begin(), text.end());
  const std::uint32_t length = static_cast<std::uint32_t>(out.size());
  // The total length can be stored only once everything has been appended; it overwrites four zero
  // bytes and moves nothing.
  for (int i = 0; i < 4; ++i) out[20 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_summary_docs DIR [COUNT]\n");
    return 2;
  }
  const std::string dir = argv[1];
  // A COUNT that is not a number reads as 0, which writes no documents and still returns 0.
  const int count = argc > 2 ? std::atoi(argv[2]) : 5000;
  ::mkdir(dir.c_str(), 0777);
  for (int i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/doc%05d.wpd", i);
    const Bytes bytes = Document(i);
    std::FILE* f = std::fopen((dir + name).c_str(), "wb");
    // The result of fclose counts too, since buffered bytes may reach the disk only then.
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
      std::perror((dir + name).c_str());
      return 1;
    }
  }
  return 0;
}
