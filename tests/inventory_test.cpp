#include "formats/inventory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/index_area.h"
#include "formats/summary.h"
#include "formats/wp5_prefix.h"
#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"

namespace {

using wptest::Bytes;
using wptest::MakePacket;
using wptest::SummaryRecord;
using wptest::SummaryText;
using wptest::Wp5Builder;
using wptest::Wp6Builder;

// Reads from memory and notes every read that starts at or beyond the end.
class WatchedReader : public wp::ByteReader {
 public:
  explicit WatchedReader(const Bytes& bytes) : bytes_(bytes), inner_(bytes) {}
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override {
    if (!buffer.empty() && position_ >= bytes_.size()) ++reads_past_end_;
    const std::ptrdiff_t got = inner_.Read(buffer);
    if (got > 0) position_ += static_cast<std::uint64_t>(got);
    return got;
  }
  bool Seek(std::uint64_t offset) override {
    position_ = offset;
    return inner_.Seek(offset);
  }
  int last_error() const override { return 0; }
  int reads_past_end() const { return reads_past_end_; }

 private:
  const Bytes& bytes_;
  wp::MemoryReader inner_;
  std::uint64_t position_ = 0;
  int reads_past_end_ = 0;
};

struct Taken {
  wp::FileInventory inventory;
  int reads_past_end = 0;
};

Taken Take(const Bytes& file) {
  wp::FileHeader header;
  wp::ReadFileHeader(file, header);
  WatchedReader reader(file);
  Taken t;
  t.inventory = wp::TakeInventory(reader, header, file.size());
  t.reads_past_end = reader.reads_past_end();
  return t;
}

Bytes Summary(std::initializer_list<Bytes> records) {
  Bytes out;
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& i : items) out += (out.empty() ? "" : "|") + i;
  return out;
}

// The summary of a letter: author and typist filled in, the subject and
// the creation date left blank.
Bytes LetterSummary() {
  return Summary(
      {SummaryRecord(5, "Author", SummaryText("Ada Brown")),
       SummaryRecord(46, "Subject", SummaryText("")),
       SummaryRecord(48, "Typist", SummaryText("C. Dale")),
       SummaryRecord(14, "Created", wptest::SummaryDateContent(0, 0, 0), wp::kSummaryDateFlag)});
}

TEST(Inventory, Table) {
  const struct {
    const char* what;
    std::function<Bytes()> make;
    std::optional<std::size_t> packets;
    std::optional<bool> summary;
    const char* fields;
    std::optional<std::uint64_t> deleted;
    std::optional<std::uint64_t> printer;
    const char* warnings;  // substrings, "|" between them; "" for none
  } cases[] = {
      {"6.x letter with deleted and printer data",
       [] {
         Wp6Builder b;
         b.StandardExtension();
         b.Add(wp::kPacketSummary, LetterSummary());
         b.Add(wp::kPacketDeleted, Bytes(40, 'x'));
         b.Add(wp::kPacketFontList, Bytes(30, 'f'));
         b.Add(wp::kPacketPrsInfo, Bytes(7, 'p'));
         b.Add(wp::kPacketDeleted, Bytes());
         b.Document("Dear Ada");
         return b.Build();
       },
       5, true, "Author|Typist", 40, 37, ""},
      {"6.x without a summary",
       [] {
         Wp6Builder b;
         b.Add(wp::kPacketStyles, Bytes(9, 's'));
         return b.Build();
       },
       1, false, "", 0, 0, ""},
      {"deleted packet that claims more than the file holds",
       [] {
         Wp6Builder b;
         b.Add(MakePacket(wp::kPacketDeleted, Bytes(10, 'd'), 0x7FFFFFF0));
         return b.Build();
       },
       1, false, "", 10, 0, "1 packet(s) run past the end of the file (first: packet 1)"},
      {"summary placed beyond the end of the file",
       [] {
         Wp6Builder b;
         b.Add(MakePacket(wp::kPacketSummary, Bytes(), 5000, 0x40000000));
         return b.Build();
       },
       1, true, "", 0, 0, "run past the end"},
      {"overlapping packets",
       [] {
         Wp6Builder b;
         b.Add(MakePacket(wp::kPacketStyles, Bytes(20, 'a'), std::nullopt, 100));
         b.Add(MakePacket(wp::kPacketStyles2, Bytes(), 20, 110));
         b.Add(MakePacket(wp::kPacketStyles2, Bytes(), 20, 140));
         b.Document(std::string(200, 't'));
         return b.Build();
       },
       3, false, "", 0, 0, "1 packet(s) overlap another (first: packets 1 and 2)"},
      {"negative size",
       [] {
         Wp6Builder b;
         b.Add(MakePacket(wp::kPacketDeleted, Bytes(), -4));
         return b.Build();
       },
       1, false, "", 0, 0, "negative size"},
      {"index marker that is not 2",
       [] {
         Wp6Builder b;
         b.IndexMarker(139);
         b.Add(wp::kPacketSummary, LetterSummary());
         return b.Build();
       },
       std::nullopt, std::nullopt, "", std::nullopt, std::nullopt,
       "the packet index cannot be read"},
      {"summary records cut short",
       [] {
         Wp6Builder b;
         b.Add(wp::kPacketSummary,
               Summary({SummaryRecord(48, "Typist", SummaryText("Eve")), Bytes{9, 0, 5}}));
         return b.Build();
       },
       1, true, "Typist", 0, 0, "damaged record"},
      {"password-protected 6.x: fields not read",
       [] {
         Wp6Builder b;
         b.Password(0x1234);
         b.Add(wp::kPacketSummary, LetterSummary());
         return b.Build();
       },
       1, true, "", 0, 0, "password-protected"},
      {"5.1 summary",
       [] {
         Wp5Builder b;
         b.Add(wp::kWp5PacketSummary,
               wptest::Wp5SummaryStrings({"11-03-91 04:12p", "", "Rent", "Ada Brown", "  "}));
         return b.Build();
       },
       std::nullopt, true, "Creation Date|Subject|Author", std::nullopt, std::nullopt, ""},
      {"5.x without a prefix",
       [] { return wptest::MakeHeader({.document_area_offset = 16, .major_version = 0}); },
       std::nullopt, false, "", std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = c.make();
    const Taken t = Take(file);
    const wp::FileInventory& inv = t.inventory;
    EXPECT_EQ(inv.read_error, 0);
    EXPECT_EQ(t.reads_past_end, 0);
    EXPECT_EQ(inv.size, file.size());
    EXPECT_EQ(inv.packets, c.packets);
    EXPECT_EQ(inv.summary, c.summary);
    EXPECT_EQ(Joined(inv.summary_fields), c.fields);
    EXPECT_EQ(inv.deleted_packet_bytes, c.deleted);
    EXPECT_EQ(inv.printer_data_bytes, c.printer);
    const std::string warnings = Joined(inv.warnings);
    if (std::string(c.warnings).empty()) {
      EXPECT_EQ(warnings, "");
    } else {
      EXPECT_NE(warnings.find(c.warnings), std::string::npos) << warnings;
    }
  }
}

TEST(Inventory, NamesOfProductsAndFileTypes) {
  EXPECT_EQ(wp::ProductName(1), "WordPerfect");
  EXPECT_EQ(wp::ProductName(33), "");
  const struct {
    std::uint8_t type;
    const char* name;
  } types[] = {
      {1, "macro"}, {10, "document"}, {17, "setup"}, {22, "graphics"}, {72, "macro without source"},
      {43, ""},     {0, ""}};
  for (const auto& t : types) EXPECT_EQ(wp::FileTypeName(t.type), t.name) << int(t.type);
}

}  // namespace
