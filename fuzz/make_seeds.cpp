// Writes the seed inputs of every fuzz target into <folder>/<target>/, built
// with the test kit: small files of each kind the tests build, with the
// control bytes each target reads before them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/bytes.h"
#include "formats/index_area.h"
#include "formats/summary.h"
#include "formats/wp5_prefix.h"
#include "tests/support/note_box_builder.h"
#include "tests/support/render_harness.h"
#include "tests/support/summary_builder.h"
#include "tests/support/text_codes.h"
#include "tests/support/viewer_documents.h"
#include "tests/support/wp_builder.h"

namespace {

using wp::Bytes;
using wptest::Concat;

namespace fs = std::filesystem;

class SeedWriter {
 public:
  explicit SeedWriter(fs::path folder) : folder_(std::move(folder)) {}
  bool ok() const { return ok_; }

  void Write(const std::string& target, const Bytes& control, const Bytes& body) {
    const fs::path dir = folder_ / target;
    std::error_code error;
    fs::create_directories(dir, error);
    const fs::path name = dir / ("seed-" + std::to_string(++count_));
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    const Bytes all = Concat({control, body});
    out.write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size()));
    out.close();
    if (error || !out) {
      std::fprintf(stderr, "make_seeds: cannot write %s\n", name.c_str());
      ok_ = false;
    }
  }

 private:
  fs::path folder_;
  int count_ = 0;
  bool ok_ = true;
};

Bytes Wp6Summary() {
  return Concat(
      {wptest::SummaryRecord(1, "Abstract", wptest::SummaryText("A short abstract")),
       wptest::SummaryRecord(2, "Author", wptest::SummaryText("Ann Writer")),
       wptest::SummaryRecord(4, "Creation Date", wptest::SummaryDateContent(1993, 5, 7),
                             wp::kSummaryDateFlag),
       wptest::SummaryRecord(17, "Descriptive Name",
                             Concat({wptest::SummaryUnits({'R', 0x0141, 0x0A, 0xF90A, 'x'}),
                                     wptest::SummaryText("")})),
       wptest::SummaryRecord(200, "Unknown", wptest::SummaryText("kept?"))});
}

Bytes Wp5Summary() {
  return wptest::Wp5SummaryStrings({"05-07-93 10:14a", "Descriptive name of the document",
                                    "Subject", "Author", "Typist", "Abstract text", "Account",
                                    "Keywords"});
}

// 6.0 document text with every kind of item: characters, single-byte
// codes, variable and fixed codes, hidden text, references, a table.
Bytes Wp6Body(std::uint16_t note_packet, std::uint16_t caption, std::uint16_t text) {
  using wptest::Wp6Text;
  using wptest::Wp6Variable;
  return Concat({Wp6Text("Title of the document\n"),
                 Wp6Variable(0xD0, 0x01),
                 Wp6Text("text with a note"),
                 wptest::Wp6NoteStart(0, note_packet),
                 wptest::Wp6NoteEnd(1),
                 Wp6Text(" and a box\n"),
                 wptest::Wp6BoxAnchor(0, {caption, text}, wptest::kBoxCaption | wptest::kBoxText),
                 wptest::Wp6Fixed(0xF2, 0x0C),
                 Wp6Text("bold"),
                 wptest::Wp6Fixed(0xF3, 0x0C),
                 wptest::Wp6Fixed(0xF1, 0x00),
                 Wp6Text("hidden"),
                 wptest::Wp6Fixed(0xF1, 0x01),
                 Wp6Variable(0xD5, 0x02, Bytes(6, 0)),
                 Wp6Variable(0xD5, 0x11, Bytes(2, 1)),
                 Wp6Variable(0xD4, 0x2B, Bytes(6, 0)),
                 Wp6Variable(0xD0, 0x0B, Bytes(2, 0)),
                 Wp6Text("cell"),
                 Wp6Variable(0xD0, 0x0A, Bytes(2, 0)),
                 Wp6Text("cell"),
                 Wp6Variable(0xD0, 0x11, Bytes(2, 0)),
                 wptest::Wp6Fixed(0xF0, 0x04),
                 Wp6Variable(0xD0, 0x04),
                 Wp6Text("after the page\n"),
                 Bytes{0xCF, 0xCC}});
}

Bytes Wp6File(bool extension) {
  wptest::Wp6Builder b;
  if (extension) b.StandardExtension();
  b.Add(wp::kPacketSummary, Wp6Summary());
  const int note = b.Add(wp::kPacketEmbeddedText,
                         wptest::Wp6TextPacketData(wptest::Wp6Text("Note text\nsecond")));
  const int caption =
      b.Add(wp::kPacketEmbeddedText, wptest::Wp6TextPacketData(wptest::Wp6Text("Caption")));
  const int text = b.Add(wp::kPacketTextReference,
                         wptest::Wp6TextReferenceData(static_cast<std::uint16_t>(note)));
  b.Add(wptest::MakePacket(0x20, wptest::Pattern(40, 1)));
  b.Document(Wp6Body(static_cast<std::uint16_t>(note), static_cast<std::uint16_t>(caption),
                     static_cast<std::uint16_t>(text)));
  return b.Build();
}

Bytes Wp5Body() {
  using wptest::Wp5Text;
  return Concat({Wp5Text("Title\nText with a note"), wptest::Wp5Note(0, Wp5Text("the note")),
                 wptest::Wp5Note(1, Wp5Text("end note")), Wp5Text(" and a box\n"),
                 wptest::Wp5Box(0, "Caption", Wp5Text("box text")), wptest::Wp5GraphicLine(5),
                 wptest::Wp5ColumnDefinition(1, 2), wptest::Wp5EndOfPage(),
                 wptest::Wp5PageNumber(0x8004), wptest::Wp5Char(1, 23), wptest::Wp5Tab(0),
                 wptest::Wp5Indent(), wptest::Wp5InsertedText(1, "inserted"),
                 wptest::Wp5Delimited(0xC8, Wp5Text("x")), wptest::Wp5Variable(0xD1, 0),
                 Wp5Text("last line\n")});
}

Bytes Wp5File(bool summary) {
  wptest::Wp5Builder b;
  if (summary) b.Add(wp::kWp5PacketSummary, Wp5Summary());
  b.Add(5, wptest::Pattern(30, 7));
  b.Document(Wp5Body());
  return b.Build();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  SeedWriter seeds(argv[1]);

  const std::vector<Bytes> wp6_files = {
      Wp6File(false), Wp6File(true),
      wptest::Wp6Builder().Document(wptest::Wp6Text("Plain text\nof two lines")).Build(),
      wptest::NumberedLinesDocument(60, "Numbered lines"),
      wptest::Wp6Builder().Extension(Bytes(12, 0)).CountOverride(9).Build()};
  const std::vector<Bytes> wp5_files = {Wp5File(true), Wp5File(false),
                                        wptest::Wp5Builder()
                                            .Add(1, Wp5Summary())
                                            .Add(1, Bytes(4, 0))
                                            .Add(5, Bytes(3, 1))
                                            .Add(6, Bytes(2, 2))
                                            .Add(7, Bytes(1, 3))
                                            .LoopChain()
                                            .Build()};

  for (const auto* files : {&wp6_files, &wp5_files}) {
    for (const Bytes& file : *files) {
      seeds.Write("fuzz_header", {}, file);
      seeds.Write("fuzz_inventory", {}, file);
      seeds.Write("fuzz_index_area", {1, 0}, file);
      seeds.Write("fuzz_index_area", {0, 0x24}, file);
      seeds.Write("fuzz_wp5_prefix", {0}, file);
      seeds.Write("fuzz_wp5_prefix", {3}, Concat({Bytes{0x41, 0x42, 0x43}, file, file}));
      seeds.Write("fuzz_summary_page", {22, 65, 0x20, 0x4E, 0, 0, 0xA7, 0x1A, 0}, file);
      seeds.Write("fuzz_summary_page", {2, 20, 0x40, 0, 0, 0, 0, 0, 2},
                  Concat({Bytes{0x0D, 0x0A}, file}));
    }
  }
  for (const Bytes& file : wp6_files) {
    seeds.Write("fuzz_render_wp6", {22 << 2, 0x40, 0}, file);
    seeds.Write("fuzz_render_wp6", {(2 << 2) | 1, 0x25, 40}, file);
    seeds.Write("fuzz_render_wp6", {(5 << 2) | 2, 0x10, 3}, Concat({file, file}));
  }
  for (const Bytes& file : wp5_files) {
    seeds.Write("fuzz_render_wp5", {22 << 2, 0x40, 0}, file);
    seeds.Write("fuzz_render_wp5", {(2 << 2) | 1, 0x25, 40}, file);
    seeds.Write("fuzz_render_wp5", {(5 << 2) | 2, 0x10, 3}, Concat({file, file}));
  }

  // Summary packets alone.
  for (const Bytes& packet : {Wp6Summary(), Wp5Summary()}) seeds.Write("fuzz_summary", {}, packet);

  // Text streams of both generations.
  const Bytes wp6_body = Wp6Body(1, 2, 3);
  const Bytes wp5_body = Wp5Body();
  const Bytes long_codes =
      Concat({wptest::Wp6VariableOfSize(0xD5, 0x03, 600), wptest::PlainText(300),
              wptest::Wp6VariableOfSize(0xD2, 0x01, 5000)});
  for (const Bytes& stream : {wp6_body, wp5_body, long_codes}) {
    seeds.Write("fuzz_text_stream", {0xC8, 3, 0, 40, 0}, stream);
    seeds.Write("fuzz_text_stream", {0xCC, 200, 0, 0xF0, 0xFF}, stream);
    seeds.Write("fuzz_stream_window", {0, 60, 0, 0}, stream);
    seeds.Write("fuzz_stream_window", {1, 30, 5, 0},
                Concat({stream, Bytes{0xFF, 0x57, 0x50, 0x43}, stream}));
    // -NP and /SC over the whole input and over a part.
    seeds.Write("fuzz_code_filter", {1 + 9 * 0, 2 + 9 * 3, 90, 0, 0, 0xFF, 0xFF, 0xFF}, stream);
    seeds.Write("fuzz_code_filter", {4 + 9 * 5, 8, 0, 7, 0, 0x40, 0, 0}, stream);
  }
  // The document decoder: each body in its own generation, whole and
  // through small windows (control: bit 0 for 6.0, the window above it).
  for (const std::uint8_t window : {0xFE, 6, 2}) {
    seeds.Write("fuzz_document_events", {static_cast<std::uint8_t>(window | 1)}, wp6_body);
    seeds.Write("fuzz_document_events", {static_cast<std::uint8_t>(window | 1)}, long_codes);
    seeds.Write("fuzz_document_events", {window}, wp5_body);
  }

  // Merge records: every field wanted, with and without a summary, with the
  // top-of-file text in each of its uses.
  const Bytes summary = Wp6Summary();
  const Bytes packet_length = {static_cast<std::uint8_t>(summary.size()),
                               static_cast<std::uint8_t>(summary.size() >> 8)};
  const Bytes names =
      Concat({Bytes{10}, wptest::ToBytes("REPORT.WPD"), Bytes{5}, wptest::ToBytes("DISK1")});
  for (const std::uint8_t flags : {0, 1, 2 | 16, 4, 8}) {
    const Bytes head = {flags, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07,
                        0x00,  0x60, 0xA7, 0x1A, 0x34, 0x12, 0,    0};
    seeds.Write("fuzz_merge_record", head, Concat({names, packet_length, summary, wp6_body}));
  }
  return seeds.ok() ? 0 : 1;
}
