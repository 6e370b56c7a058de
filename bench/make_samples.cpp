// Writes the sample documents that come with the build, made with the test
// kit's builders:
//   report6.wpd  a 6.0 document with a summary, two footnotes, a table, a
//                box with caption and text, hidden text and lower-case roman
//                page numbers;
//   letter51.wp  a 5.1 document with a summary, a footnote and two columns.
// And, for timings, one large 6.0 document of about SIZE MiB of text with a
// footnote and a table every few hundred bytes.
//
//   make_samples DIR
//   make_samples --big FILE SIZE_MIB
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "formats/summary.h"
#include "tests/support/note_box_builder.h"
#include "tests/support/render_harness.h"
#include "tests/support/summary_builder.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"

namespace {

using wp::Bytes;

void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

bool WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

// The identifier of a summary field by its name.
int FieldId(std::string_view name) {
  for (int id = 1; id <= wp::kSummaryFieldCount; ++id) {
    if (wp::SummaryFieldNames(id) == name) return id;
  }
  return 0;
}

Bytes TextField(std::string_view name, std::string_view text) {
  return wptest::SummaryRecord(static_cast<std::uint16_t>(FieldId(name)), name,
                               wptest::SummaryText(text));
}

// 6.0 table codes: start, a row, a cell, the end.
Bytes TableStart6() {
  return wptest::Wp6Variable(0xD4, 0x2B, Bytes(4, 0));
}
Bytes TableRow6() {
  return wptest::Wp6Variable(0xD0, 0x0B, Bytes(2, 0));
}
Bytes TableCell6() {
  return wptest::Wp6Variable(0xD0, 0x0A, Bytes(2, 0));
}
Bytes TableEnd6() {
  return wptest::Wp6Variable(0xD0, 0x11, Bytes(2, 0));
}

// A table of `rows` x `columns`, each cell holding `cell(r, c)`.
template <class Cell>
Bytes Table6(int rows, int columns, Cell cell) {
  Bytes out = TableStart6();
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      Append(out, c == 1 ? TableRow6() : TableCell6());
      Append(out, wptest::Wp6Text(cell(r, c)));
    }
  }
  Append(out, TableEnd6());
  return out;
}

Bytes Footnote6(std::uint16_t packet, std::string_view number) {
  Bytes out = wptest::Wp6NoteStart(0, packet);
  Append(out, wptest::Wp6Text(number));
  Append(out, wptest::Wp6NoteEnd(1));
  return out;
}

// Page-number style (lower-case roman numerals).
Bytes PageStyle6(std::uint8_t style) {
  return wptest::Wp6Variable(0xD9, 2, Bytes{0, 0, 0, 0, style, 0});
}

Bytes Report6() {
  wptest::Wp6Builder doc;
  doc.StandardExtension();
  Bytes summary;
  Append(summary, TextField("Descriptive Name", "Quarterly report on the orchard"));
  Append(summary, TextField("Author", "A. Gardener"));
  Append(summary, TextField("Subject", "Apples, pears and the weather"));
  Append(summary, TextField("Abstract",
                            "Harvest figures for the third quarter, with notes on the late "
                            "frost, the new pear trees and the cider press."));
  doc.Add(0x12, summary);
  const auto note1 = static_cast<std::uint16_t>(doc.Add(
      8, wptest::Wp6TextPacketData(wptest::Wp6Text("Counted by hand on the first of October."))));
  const auto note2 = static_cast<std::uint16_t>(
      doc.Add(8, wptest::Wp6TextPacketData(wptest::Wp6Text("Frost on two nights in May."))));
  const auto caption = static_cast<std::uint16_t>(
      doc.Add(8, wptest::Wp6TextPacketData(wptest::Wp6Text("Figure 1: the orchard in spring"))));
  const auto box_text = static_cast<std::uint16_t>(doc.Add(
      8,
      wptest::Wp6TextPacketData(wptest::Wp6Text("Forty trees in four rows, pears to the east."))));

  Bytes text = PageStyle6(wp::kPageLowerRoman);
  Append(text, wptest::Wp6Text("QUARTERLY REPORT\n\nThe orchard gave more apples this year"));
  Append(text, Footnote6(note1, "1"));
  Append(text, wptest::Wp6Text(" than in any year before, in spite of a late frost"));
  Append(text, Footnote6(note2, "2"));
  Append(text, wptest::Wp6Text(". The figures follow.\n\n"));
  Append(text, Table6(3, 3, [](int r, int c) {
           static const char* const cells[3][3] = {
               {"Fruit", "Trees", "Crates"}, {"Apples", "28", "412"}, {"Pears", "12", "96"}};
           return std::string(cells[r - 1][c - 1]);
         }));
  Append(text, wptest::Wp6Text("\nThe new pear trees stand at the east end of the orchard."));
  // The list names the box's packets: its text second, its caption third.
  Append(text, wptest::Wp6BoxAnchor(0, {box_text, box_text, caption},
                                    wptest::kBoxCaption | wptest::kBoxText));
  Append(text, wptest::Wp6Text("\nNext year we hope to press our own cider."));
  Append(text, Bytes{0x8D});
  Append(text, wptest::Wp6Text(" (Hidden: ask the neighbours for their press.)"));
  Append(text, Bytes{0x8E});
  Append(text, wptest::Wp6Text("\n"));
  doc.Document(text);
  return doc.Build();
}

Bytes Letter51() {
  wptest::Wp5Builder doc;
  doc.Add(1, wptest::Wp5SummaryStrings(
                 {"03-03-92", "Letter to the cider club", "Membership", "B. Orchardist",
                  "C. Typist", "A short letter about the autumn meeting and the cider press."}));
  Bytes text = wptest::ToBytes("Dear members,\n\nThe autumn meeting will be held in the barn");
  Append(text, wptest::Wp5Note(0, wptest::ToBytes("Bring a torch: the lane has no lights.")));
  Append(text, wptest::ToBytes(" on the last Saturday of October.\n\n"));
  Append(text, wptest::Wp5ColumnDefinition(1, 2));
  Append(text, Bytes{0x87});
  Append(text, wptest::ToBytes("Left column: the press will be cleaned and oiled before the "
                               "meeting."));
  Append(text, Bytes{0x0C});
  Append(text, wptest::ToBytes("Right column: apples are welcome, pears less so."));
  Append(text, Bytes{0x88});
  Append(text, wptest::ToBytes("\n\nWith best wishes,\nthe secretary\n"));
  doc.Document(text);
  return doc.Build();
}

// About `mib` MiB of 6.0 text: paragraphs with a footnote each, and a small
// table after every tenth one. The notes share a few packets.
Bytes Big6(std::size_t mib) {
  wptest::Wp6Builder doc;
  doc.StandardExtension();
  doc.Add(0x12, TextField("Descriptive Name", "Large document for timings"));
  std::uint16_t notes[4];
  for (int i = 0; i < 4; ++i) {
    notes[i] = static_cast<std::uint16_t>(doc.Add(
        8, wptest::Wp6TextPacketData(wptest::Wp6Text(
               "A footnote of some length, to be rendered in full each time it is met, number " +
               std::to_string(i + 1) + "."))));
  }
  const Bytes paragraph = wptest::Wp6Text(
      "The quick brown fox jumps over the lazy dog while the orchard keeper counts the apples "
      "and writes the figures into the ledger, one column for each row of trees");
  const Bytes table = Table6(
      2, 3, [](int r, int c) { return "cell " + std::to_string(r) + "-" + std::to_string(c); });
  Bytes text;
  const std::size_t target = mib << 20;
  text.reserve(target + 4096);
  for (std::size_t n = 0; text.size() < target; ++n) {
    Append(text, paragraph);
    Append(text, Footnote6(notes[n % 4], std::to_string(n % 4 + 1)));
    Append(text, wptest::Wp6Text(".\n"));
    if (n % 10 == 9) Append(text, table);
  }
  doc.Document(text);
  return doc.Build();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--big") {
    const long mib = std::strtol(argv[3], nullptr, 10);
    if (mib <= 0) return 2;
    return WriteBytes(argv[2], Big6(static_cast<std::size_t>(mib))) ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples DIR | make_samples --big FILE SIZE_MIB\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok =
      WriteBytes(dir + "/report6.wpd", Report6()) && WriteBytes(dir + "/letter51.wp", Letter51());
  return ok ? 0 : 1;
}
