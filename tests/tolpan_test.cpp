/*
 * Runs tolpan on documents built in memory and compares files, printed text and exit status with
 * what is expected. `Document` makes both the input and the expected result from one packet list,
 * the second with some entries blanked, so whole files can be compared byte for byte. `Tolpan`
 * serves runs with a named output; tests of work in place start the program themselves, since
 * backups and leftover files in the folder matter there. `ArchiveSeam` gives `wp::tolpan::Run`,
 * called inside the test process, an altered view of the file system. In a run's result, `out`
 * holds the banner and lines about files, `console` DONE or an error.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "runtime/file_sets.h"
#include "tests/support/file_checks.h"
#include "tests/support/run_program.h"
#include "tests/support/wp_builder.h"
#include "tools/prefix-stripper/prefix_stripper.h"

namespace {

using wptest::MakePacket;
using wptest::Pattern;

using wp::Bytes;
using wptest::RunProgram;
using wptest::TempDir;
using wptest::Wp6Builder;
using wptest::Wp6Packet;

// Lets a test give names relative to its temporary folder, such as REPORT.WPD, instead of full
// paths.
wptest::RunOptions InDir(const TempDir& dir) {
  wptest::RunOptions o;
  o.working_directory = dir.path();
  return o;
}

// Standard output starts with this text even when the command line is refused, so the expected
// outputs below are this banner plus the lines of the case.
const std::string kBanner = wptest::ProgramBanner("tolpan");

// One packet of the test documents: its type and data; `flags` and the two
// carried words are made distinct so that a lost field shows.
struct Spec {
  std::uint8_t type;
  Bytes data;
};

// A blanked entry loses its type and data but keeps the flags and both words made from its
// position `k`, because stripping must leave those in the index. Entry 3, for example, has 0x43,
// 0x1103 and 0x2203 whether it is blanked or not.
Wp6Packet PacketOf(const Spec& s, std::size_t k, bool blank) {
  Wp6Packet p;
  p.type = blank ? 0 : s.type;
  p.flags = static_cast<std::uint8_t>(0x40 + k);
  p.aux1 = static_cast<std::uint16_t>(0x1100 + k);
  p.aux2 = static_cast<std::uint16_t>(0x2200 + k);
  if (!blank) p.data = s.data;
  return p;
}

// The document as stored, and the document as it must come out with the
// entries in `blanked` stripped: built independently of the program, with
// blanked entries as type 0 and size 0 at the running offset.
Bytes Document(const std::vector<Spec>& packets, const std::set<std::size_t>& blanked,
               std::string_view text, bool extension = true,
               std::uint8_t file_type = wp::kFileTypeDocument) {
  Wp6Builder b;
  if (extension) b.StandardExtension();
  // These values are the same in the input and in the expected file, so a comparison also fails
  // when the program changes an index field it should carry over.
  b.FileType(file_type).IndexFlags(0x31).IndexRest(Pattern(10, 0x70, 3));
  for (std::size_t k = 0; k < packets.size(); ++k) {
    // The numbers in `blanked` are positions in `packets`, not packet types: 3 means the fourth
    // entry, whatever its type.
    b.Add(PacketOf(packets[k], k, blanked.count(k) != 0));
  }
  b.Document(text);
  return b.Build();
}

// Every packet type the stripper looks at, and one it never touches.
const std::vector<Spec> kPackets = {
    {0, Pattern(7, 1, 3)},                            // 0 deleted
    {5, wptest::Concat({{1, 0}, Pattern(6, 2, 3)})},  // 1 dictionary
    {5, wptest::Concat({{2, 0}, Pattern(6, 3, 3)})},  // 2 other type-5 packet
    {18, Pattern(9, 4, 3)},                           // 3 summary
    {32, Pattern(5, 5, 3)},                           // 4 font list
    {33, Pattern(5, 6, 3)},                           // 5 PS table
    {34, Pattern(5, 7, 3)},                           // 6 font list
    {35, Pattern(5, 8, 3)},                           // 7 PRS information
    {41, Pattern(5, 9, 3)},                           // 8 PS table
    {48, Pattern(5, 10, 3)},                          // 9 styles
    {49, Pattern(5, 11, 3)},                          // 10 styles
    {8, Pattern(12, 12, 3)},                          // 11 embedded text
    {0, {}},                                          // 12 deleted, no data
    {1, Bytes(0x4000, 0x55)},                         // 13 a large packet
};

// Two different outputs: `result.out` is the text the program printed, while `out` is the content
// of the file it wrote.
struct Outcome {
  wptest::RunResult result;
  Bytes out;
};

// An output name is passed in each run, so no backup is made and the banner stands alone in the
// printed text. The options have to follow both names, since a name after an option is a command
// line error.
Outcome Tolpan(const TempDir& dir, const Bytes& input, std::vector<std::string> options) {
  wptest::WriteFile(dir / "in.wpd", input);
  std::vector<std::string> args = {dir / "in.wpd", dir / "out.wpd"};
  args.insert(args.end(), options.begin(), options.end());
  Outcome r;
  r.result = RunProgram("tolpan", args);
  r.out = wptest::ReadFile(dir / "out.wpd");
  return r;
}

// Each option set runs on the same document holding all the packet kinds, and the whole output
// file is compared. A packet stripped by mistake therefore fails a case just as one left behind
// does.
TEST(Tolpan, OptionTable) {
  struct Case {
    std::vector<std::string> options;
    std::set<std::size_t> blanked;
  };
  // Entries 4 to 8 are the printer packets, which go when no option keeps them. Entries 0 and 12
  // are already of type 0, so they belong to the expected set of every case; entry 0 also loses
  // the seven bytes it still held.
  const std::set<std::size_t> printer = {0, 4, 5, 6, 7, 8, 12};
  // `extra` is passed by value, so the merged set can be returned without changing `printer`. For
  // -S, 9 and 10 become 0, 4 to 10 and 12.
  auto with = [&](std::set<std::size_t> extra) {
    extra.insert(printer.begin(), printer.end());
    return extra;
  };
  // Keep options take entries out of the default set: -B keeps the PS tables 5 and 8, -L the font
  // lists 4 and 6, -R entry 7, and -P all five. Strip options add to it, and -C takes only entry
  // 1, though entry 2 has type 5 too: the first data bytes tell them apart. -D overrides -U, -S
  // and -C, in one argument or several. Letters work in either case, after a dash or a slash, and
  // a lone dash changes nothing.
  const Case cases[] = {
      {{}, printer},
      {{"-P"}, {0, 12}},
      {{"-BLR"}, {0, 12}},
      {{"/b", "-l", "-r"}, {0, 12}},
      {{"-B"}, {0, 4, 6, 7, 12}},
      {{"-L"}, {0, 5, 7, 8, 12}},
      {{"-R"}, {0, 4, 5, 6, 8, 12}},
      {{"-S"}, with({9, 10})},
      {{"-U"}, with({3})},
      {{"-C"}, with({1})},
      {{"-D", "-U", "-S", "-C"}, {0, 12}},
      {{"-dusc"}, {0, 12}},
      {{"-PSUC"}, {0, 1, 3, 9, 10, 12}},
      {{"-K", "-"}, printer},
  };
  const std::string text = "Dear reader,\x0a the text.";
  const Bytes input = Document(kPackets, {}, text);
  for (const Case& c : cases) {
    std::string label;
    for (const auto& o : c.options) label += o + " ";
    SCOPED_TRACE(label);
    // A fresh folder for each case, so an out.wpd left by an earlier case cannot be taken for the
    // result of this one.
    TempDir dir;
    const Outcome r = Tolpan(dir, input, c.options);
    EXPECT_EQ(r.result.exit_status, 0);
    EXPECT_EQ(r.result.out, kBanner);
    EXPECT_EQ(r.result.console, "DONE\n");
    EXPECT_EQ(r.out, Document(kPackets, c.blanked, text));
    EXPECT_EQ(wptest::ReadFile(dir / "in.wpd"), input);
  }
}

// A file with next to no document text counts as a style library, and -S must not empty it of its
// styles. The printer packet at position 2 goes in every case, which shows that the file was
// processed and not passed over.
TEST(Tolpan, StylesOfAStyleLibraryAreKept) {
  const std::vector<Spec> packets = {
      {48, Pattern(4, 1, 3)}, {49, Pattern(4, 2, 3)}, {33, Pattern(3, 3, 3)}};
  struct Case {
    std::string text;
    std::set<std::size_t> blanked;
  };
  // The limit lies between one and two bytes of text: with 0 or 1 the styles stay in spite of -S,
  // with 2 they are stripped.
  const Case cases[] = {
      {"", {2}},
      {"x", {2}},
      {"xy", {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    TempDir dir;
    const Outcome r = Tolpan(dir, Document(packets, {}, c.text), {"-S"});
    EXPECT_EQ(r.result.exit_status, 0);
    EXPECT_EQ(r.out, Document(packets, c.blanked, c.text));
  }
}

// For a setup file the strip options and the default removal of printer packets do not apply: only
// entries 0 and 12, already of type 0, lose their data.
TEST(Tolpan, SetupFileLosesOnlyDeletedPacketsAndHasNoDocumentArea) {
  // Bytes past the packet data of a setup file are not copied.
  TempDir dir;
  Bytes input = Document(kPackets, {}, "trailing bytes", true, wp::kFileTypeSetup);
  wp::PutLe16(input, 12, 0x1234);  // a password does not matter for setup files
  const Outcome r = Tolpan(dir, input, {"-S", "-U", "-C"});
  EXPECT_EQ(r.result.exit_status, 0);
  EXPECT_EQ(r.result.out, kBanner);
  Bytes expected = Document(kPackets, {0, 12}, "", true, wp::kFileTypeSetup);
  wp::PutLe16(expected, 12, 0x1234);
  // The extension's file length keeps its distance from the document-area
  // offset, as for every rewritten file.
  wp::PutLe32(expected, 20, static_cast<std::uint32_t>(expected.size() + 14));
  // The 14 added to the length field above is the length of "trailing bytes". The input's field
  // was that far past its document-area offset, and the distance is kept although the bytes
  // themselves are dropped.
  EXPECT_EQ(r.out, expected);
  // Offset 4 of the header holds the start of the document area. Here it equals the file length,
  // because nothing follows the packet data.
  EXPECT_EQ(wp::GetLe32(r.out, 4), r.out.size());
}

// One run takes both files, the setup file first in name order. If the special handling of a setup
// file stayed in force, b.wpd would keep its summary and printer packets; the expected sets differ
// for just this reason.
TEST(Tolpan, SetupFileDoesNotChangeTheNextDocument) {
  TempDir dir;
  wptest::MakeDirectory(dir / "d");
  const Bytes setup = Document(kPackets, {}, "", true, wp::kFileTypeSetup);
  const Bytes doc = Document(kPackets, {}, "text");
  wptest::WriteFile(dir / "d/a.set", setup);
  wptest::WriteFile(dir / "d/b.wpd", doc);
  const auto result = RunProgram("tolpan", {dir / "d/*.*", "-K", "-U"});
  EXPECT_EQ(result.exit_status, 0);
  // With -K there is no line about a backup, so two rewritten files leave nothing but the banner.
  EXPECT_EQ(result.out, kBanner);
  EXPECT_EQ(wptest::ReadFile(dir / "d/a.set"),
            Document(kPackets, {0, 12}, "", true, wp::kFileTypeSetup));
  EXPECT_EQ(wptest::ReadFile(dir / "d/b.wpd"),
            Document(kPackets, {0, 3, 4, 5, 6, 7, 8, 12}, "text"));
}

// Files the program does not handle are no error: the status is 0, DONE is printed, and the file
// stays unchanged with no backup beside it. Only password protection gets a line of its own.
TEST(Tolpan, FilesPassedOverTable) {
  struct Case {
    const char* what;
    Bytes input;
    bool password_line;
  };
  auto with_key = [](Bytes b) {
    // A word other than 0 at offset 12 of the header marks a document as password-protected.
    wp::PutLe16(b, 12, 0x0BAD);
    return b;
  };
  Bytes wp5 = Document(kPackets, {}, "text");
  // Byte 10 of the header tells the versions apart; 0 makes this otherwise unchanged document
  // count as 5.x. With a password it still gets the password line, so that check does not depend
  // on the version.
  wp5[10] = 0;
  const Case cases[] = {
      {"password-protected 6.0 document", with_key(Document(kPackets, {}, "t")), true},
      {"password-protected 5.x document", with_key(wp5), true},
      {"5.x document", wp5, false},
      {"macro without source", Document(kPackets, {}, "", true, 72), false},
      {"not a WordPerfect file", wptest::ToBytes("plain text, long enough for a header"), false},
      {"shorter than a header", wptest::ToBytes("\xFFWPC"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    wptest::WriteFile(dir / "in.wpd", c.input);
    const auto result = RunProgram("tolpan", {dir / "in.wpd"});
    EXPECT_EQ(result.exit_status, 0);
    // The slash that joins folder and name binds tighter than +, so the full path is built first
    // and the message is added to it. Other expected texts in these tests rely on the same
    // precedence.
    const std::string line =
        c.password_line ? dir / "in.wpd" + " is password protected -- no processing\n" : "";
    EXPECT_EQ(result.out, kBanner + line);
    EXPECT_EQ(result.console, "DONE\n");
    EXPECT_EQ(wptest::ReadFile(dir / "in.wpd"), c.input);
    EXPECT_EQ(wptest::ListNames(dir.path()), std::vector<std::string>{"in.wpd"});
  }
}

// Damaged files, each rewritten in place: the input must stay as it was,
// with no backup and no temporary file beside it, and the run must not
// claim success for a file it could not rewrite.
TEST(Tolpan, DamagedFilesTable) {
  struct Case {
    const char* what;
    Bytes input;
    std::vector<std::string> options;
    int exit_status;
    bool damaged_line;
  };
  // `count` replaces the packet count stored in the index without adding or removing entries, so
  // the index can claim more or fewer packets than it has.
  auto doc = [](std::vector<Wp6Packet> packets, std::optional<std::uint16_t> count = {}) {
    Wp6Builder b;
    b.StandardExtension();
    for (auto& p : packets) b.Add(p);
    if (count) b.CountOverride(*count);
    b.Document("text");
    return b.Build();
  };
  Bytes truncated =
      doc({MakePacket(18, Pattern(4, 1, 3), {}, {}), MakePacket(8, Pattern(4, 1, 3), {}, {})});
  // The cut comes 20 bytes after the 14-byte entry that leads the index. The first packet's entry
  // is whole and the second's ends after 6 of its 14 bytes.
  truncated.resize(512 + 14 + 20);
  Bytes index_past_end = doc({MakePacket(18, Pattern(4, 1, 3), {}, {})});
  // Offset 14 holds the start of the index area, moved here far past the end of this small file.
  wp::PutLe16(index_past_end, 14, 0xFF00);
  Bytes document_past_end = doc({MakePacket(18, Pattern(4, 1, 3), {}, {})});
  // Offset 4 holds the start of the document area, set here to almost 16 MiB.
  wp::PutLe32(document_past_end, 4, 0x00FFFFFF);
  // Two outcomes are told apart. An index that cannot be used at all (count 0, count over 4681,
  // offset beyond the file) means the file is passed over with status 0. Otherwise the damage is
  // reported with status 1. 4681 entries of 14 bytes make 65534, the most that fit in 64 KiB; 300
  // is allowed but needs 4200 bytes, more than the file has. An offset of 0xFFFFFFF8 with size 10
  // would wrap to 2 in 32-bit arithmetic and look valid. The dictionary case needs -C, because
  // only a packet's data shows whether it is a dictionary.
  const Case cases[] = {
      {"file ends inside the index", truncated, {}, 1, true},
      {"count 0", doc({MakePacket(18, Pattern(4, 1, 3), {}, {})}, 0), {}, 0, false},
      {"count beyond 4681 entries",
       doc({MakePacket(18, Pattern(4, 1, 3), {}, {})}, 0xFFFF),
       {},
       0,
       false},
      {"count larger than the index",
       doc({MakePacket(18, Pattern(4, 1, 3), {}, {})}, 300),
       {},
       1,
       true},
      {"index-area offset beyond the file", index_past_end, {}, 0, false},
      {"packet data past the end", doc({MakePacket(18, {}, 100, 2000)}), {}, 1, true},
      {"offset near 4 GiB", doc({MakePacket(18, {}, 10, 0xFFFFFFF8u)}), {}, 1, true},
      {"negative size of a kept packet",
       doc({MakePacket(18, Pattern(4, 1, 3), -4, {})}),
       {},
       1,
       true},
      {"packet sizes beyond 32 bits",
       doc({MakePacket(18, {}, 0x7FFFFFFF, 16), MakePacket(8, {}, 0x7FFFFFFF, 16)}),
       {},
       1,
       true},
      {"document area past the end", document_past_end, {}, 1, true},
      {"dictionary past the end", doc({MakePacket(5, {}, 4, 90000)}), {"-C"}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    wptest::WriteFile(dir / "in.wpd", c.input);
    std::vector<std::string> args = {dir / "in.wpd"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto result = RunProgram("tolpan", args);
    EXPECT_EQ(result.exit_status, c.exit_status);
    // A damaged file is a line of its own, and the run ends as usual.
    if (c.damaged_line) {
      // `rfind` with position 0 tests whether the text begins with this line. What follows "its"
      // names the damaged part and differs from case to case, so it is left out of the comparison.
      EXPECT_EQ(result.out.rfind(kBanner + dir / "in.wpd" + ": damaged file, its ", 0), 0u)
          << result.out;
    } else {
      EXPECT_EQ(result.out, kBanner);
    }
    EXPECT_EQ(result.console, "DONE\n");
    // The same for both outcomes: the input is byte for byte what was written, and it is alone in
    // the folder.
    EXPECT_EQ(wptest::ReadFile(dir / "in.wpd"), c.input);
    EXPECT_EQ(wptest::ListNames(dir.path()), std::vector<std::string>{"in.wpd"});
  }
}

TEST(Tolpan, OddButConsistentPacketsAreRewritten) {
  // Packets that point into the header, overlap each other, or are
  // blanked with a negative size: the output stays a consistent file.
  TempDir dir;
  Wp6Builder b;
  b.Add(MakePacket(1, {}, 16, 0));    // the file header itself
  b.Add(MakePacket(2, {}, 10, 8));    // overlaps the first
  // A size of -50 is accepted only because a type 35 packet is stripped by default and its data is
  // never copied; a kept packet with a negative size is reported as damage in the table above.
  b.Add(MakePacket(35, {}, -50, 0));  // stripped: the size does not matter
  b.Document("text");
  const Bytes input = b.Build();
  const Outcome r = Tolpan(dir, input, {});
  EXPECT_EQ(r.result.exit_status, 0);
  // Without the standard extension the index follows the 16-byte header directly. It has a leading
  // entry and one for each of the three packets, 14 bytes each, so packet data starts at 72. The
  // two kept packets add 16 and 10 bytes and the text 4, which makes 102.
  const std::uint32_t base = 16 + 14 * 4;
  ASSERT_EQ(r.out.size(), base + 26u + 4);
  // The packet that points at the header must carry the header of the input. The output's own
  // header has another document-area offset by then, so copying from the new file would give other
  // bytes.
  EXPECT_EQ(Bytes(r.out.begin() + base, r.out.begin() + base + 16),
            Bytes(input.begin(), input.begin() + 16));
  // Bytes 8 to 15 of the input appear twice in the output, since overlapping packets are copied
  // one by one and each gets room of its own.
  EXPECT_EQ(Bytes(r.out.begin() + base + 16, r.out.begin() + base + 26),
            Bytes(input.begin() + 8, input.begin() + 18));
  EXPECT_EQ(wp::GetLe32(r.out, 4), base + 26);
  EXPECT_EQ(wp::GetLe32(r.out, 16 + 3 * 14 + 6), 0u);  // stripped entry: size 0
}

TEST(Tolpan, ExtensionFileLengthFollowsTheNewLength) {
  TempDir dir;
  const Bytes input = Document(kPackets, {}, "text");
  // Both ASSERT lines guard the last check: the field has to be right in the input, and the file
  // has to shrink, or a length carried over unchanged could pass as correct.
  ASSERT_EQ(wp::GetLe32(input, 20), input.size());
  const Outcome r = Tolpan(dir, input, {});
  ASSERT_LT(r.out.size(), input.size());
  EXPECT_EQ(wp::GetLe32(r.out, 20), r.out.size());
}

// Builds the path as the program prints it: messages give the full path even when the command line
// named the file relative to the working directory.
std::string Full(const TempDir& dir, const std::string& name) {
  return dir / name;
}

// A backup takes the input's name with the extension F01 to F99, and the lowest free number wins,
// even in a gap between older backups. The input's own extension plays no part, so REPORT.DOC and
// REPORT.WPD draw on one series.
TEST(Tolpan, BackupNumberingTable) {
  struct Case {
    const char* what;
    std::vector<std::string> present;  // besides REPORT.WPD
    std::string backup;                // empty: none can be made
  };
  std::vector<std::string> all;
  // Numbers below 10 get a leading zero, which gives REPORT.F01 to REPORT.F99. All of them
  // together leave no name for a backup.
  for (int k = 1; k <= 99; ++k)
    all.push_back("REPORT.F" + std::string(k < 10 ? "0" : "") + std::to_string(k));
  const Case cases[] = {
      {"first backup", {}, "REPORT.F01"},
      {"after three", {"REPORT.F01", "REPORT.F02", "REPORT.F03"}, "REPORT.F04"},
      {"gap filled first", {"REPORT.F01", "REPORT.F03"}, "REPORT.F02"},
      {"other extension shares the series", {"REPORT.DOC", "REPORT.F01"}, "REPORT.F02"},
      {"all 99 taken", all, ""},
  };
  const Bytes input = Document(kPackets, {}, "text");
  const Bytes output = Document(kPackets, {0, 4, 5, 6, 7, 8, 12}, "text");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    wptest::WriteFile(dir / "REPORT.WPD", input);
    for (const std::string& name : c.present) {
      if (name.back() == '/') {
        wptest::MakeDirectory(dir / name);
      } else {
        // Each existing file holds its own name as content, so a backup written over it would show
        // in the comparison at the end.
        wptest::WriteFile(dir / name, std::string("old ") + name);
      }
    }
    const auto result = RunProgram("tolpan", {"REPORT.WPD"}, InDir(dir));
    EXPECT_EQ(result.console, "DONE\n");
    // Without a backup the file is not rewritten: the run reports it, ends with status 1 and still
    // prints DONE.
    if (c.backup.empty()) {
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.out, kBanner + "Cannot make backup file for " + Full(dir, "REPORT.WPD") +
                                ". Not fixing it.\n");
      EXPECT_EQ(wptest::ReadFile(dir / "REPORT.WPD"), input);
      continue;
    }
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, kBanner + "Backup for " + Full(dir, "REPORT.WPD") + " saved as " +
                              Full(dir, c.backup) + "\n");
    EXPECT_EQ(wptest::ReadFile(dir / "REPORT.WPD"), output);
    // The backup has the original bytes and REPORT.WPD the stripped ones, so a mix-up of the two
    // would fail here.
    EXPECT_EQ(wptest::ReadFile(dir / c.backup), input);
    for (const std::string& name : c.present) {
      if (name.back() != '/') {
        EXPECT_EQ(wptest::ReadText(dir / name), "old " + name);
      }
    }
  }
}

TEST(Tolpan, KillBackupAndPermissions) {
  TempDir dir;
  const Bytes input = Document(kPackets, {}, "text");
  wptest::WriteFile(dir / "a.wpd", input);
  ::chmod((dir / "a.wpd").c_str(), 0640);
  const auto result = RunProgram("tolpan", {dir / "a.wpd", "-K"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, kBanner);
  EXPECT_EQ(wptest::ListNames(dir.path()), std::vector<std::string>{"a.wpd"});
  EXPECT_EQ(wptest::ReadFile(dir / "a.wpd"), Document(kPackets, {0, 4, 5, 6, 7, 8, 12}, "text"));
  // Rewriting in place puts new content under the old name, and the permission bits set above have
  // to survive that.
  EXPECT_EQ(wptest::PermissionBits(dir / "a.wpd"), 0640);

  // With an output name -K erases nothing.
  const auto second = RunProgram("tolpan", {dir / "a.wpd", dir / "b.wpd", "-K"});
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_EQ(wptest::ListNames(dir.path()), (std::vector<std::string>{"a.wpd", "b.wpd"}));
}

// Without -T the output carries the time of the run, with -T that of the input. The round without
// -T comes first and leaves a fresh out.wpd, so the old time found in the second round can only
// come from -T.
TEST(Tolpan, TimeStampOfTheRunUnlessT) {
  TempDir dir;
  const Bytes input = Document(kPackets, {}, "text");
  const std::time_t old_time = 1000000000;  // 2001
  for (const bool t : {false, true}) {
    SCOPED_TRACE(t);
    wptest::WriteFile(dir / "a.wpd", input);
    // Set after the write, because writing the file gives it the current time.
    wptest::SetModificationTime(dir / "a.wpd", old_time);
    std::vector<std::string> args = {dir / "a.wpd", dir / "out.wpd"};
    if (t) args.push_back("-T");
    // Taken before the program starts, so an output written by this run cannot be older.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(RunProgram("tolpan", args).exit_status, 0);
    if (t) {
      EXPECT_EQ(wptest::ModificationTime(dir / "out.wpd"), old_time);
    } else {
      EXPECT_GE(wptest::ModificationTime(dir / "out.wpd"), before);
    }
  }
}

// The output may name the input by the same path, a roundabout one, a hard link or a symbolic
// link. Comparing names would miss the last three, so the files themselves have to be compared,
// and before anything is written, or the input would be lost.
TEST(Tolpan, SameFileUnderAnotherNameIsRefused) {
  TempDir dir;
  wptest::MakeDirectory(dir / "sub");
  const Bytes input = Document(kPackets, {}, "text");
  wptest::WriteFile(dir / "sub/a.wpd", input);
  ASSERT_EQ(::link((dir / "sub/a.wpd").c_str(), (dir / "hard.wpd").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "sub/a.wpd").c_str(), (dir / "soft.wpd").c_str()), 0);
  for (const std::string output : {"sub/a.wpd", "./sub/../sub/a.wpd", "hard.wpd", "soft.wpd"}) {
    SCOPED_TRACE(output);
    const auto result = RunProgram("tolpan", {"sub/a.wpd", output}, InDir(dir));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.console, "Input and output filenames must be different\n");
    EXPECT_EQ(wptest::ReadFile(dir / "sub/a.wpd"), input);
  }
}

TEST(Tolpan, CommandLineErrorsTable) {
  struct Case {
    std::vector<std::string> args;
    std::string console;
  };
  // The first argument that does not fit is reported whole: -KQ and not just Q, although K is
  // valid. A third name is refused, and so is a name after an option, even when no output has been
  // named yet.
  const Case cases[] = {
      {{"a.wpd", "-X"}, "Command Line Error: -X\n"},
      {{"a.wpd", "out.wpd", "-KQ"}, "Command Line Error: -KQ\n"},
      {{"a.wpd", "out.wpd", "extra"}, "Command Line Error: extra\n"},
      {{"a.wpd", "-K", "out.wpd"}, "Command Line Error: out.wpd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.console);
    TempDir dir;
    wptest::WriteFile(dir / "a.wpd", Document(kPackets, {}, "x"));
    const auto result = RunProgram("tolpan", c.args, InDir(dir));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.console, c.console);
    // The command line is checked before any file is touched, so a refused run leaves neither an
    // output nor a backup.
    EXPECT_EQ(wptest::ListNames(dir.path()), std::vector<std::string>{"a.wpd"});
  }
}

// Asking for help in this way is no error: the status is 0, the text goes to standard output, and
// no DONE follows. The text is compared exactly, spaces included; capitals inside words, as in
// "taBle" or "sUmmary", mark the option letters.
TEST(Tolpan, UsageWithoutArguments) {
  const auto result = RunProgram("tolpan", {});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.console, "");
  EXPECT_EQ(result.out, kBanner +
                            "Usage: TOLPAN Infile [Outfile] [-Option] .. [-Option]\n"
                            "          Infile:  WP60 Doc or SET. May include wildcards\n"
                            "          Outfile:  new, fixed file - not used with wildcard input\n"
                            "           If no outfile, output written to Infile, backup created\n"
                            "          Options: (format: e.g., -K -T or,  e.g., -KT)\n"
                            "           -K kills the backup if no outfile specified\n"
                            "           -T output gets time and date of input file\n"
                            "           -A process wildcard files only if archive bit set\n"
                            "           -E process wildcard through directory trEE\n"
                            "          Other options matter only if input file is document\n"
                            "           -P  keep Printer information (= -BLR)\n"
                            "               No Strip Options (i.e., do not strip this item):\n"
                            "           -B  PS taBle  -L font List -R pRs file information\n"
                            "               Strip Options:             -S Styles\n"
                            "           -D  Deleted packages only (implies P and not CUS)\n"
                            "           -U  document sUmmary           -C doc diCtionary\n");
}

// The pattern *.WPD also takes names in small letters, and -E goes on into subfolders after the
// files of the folder itself. A read-only file sets the status to 1 but does not stop the run:
// d/sub/e.wpd comes after it and is still rewritten.
TEST(Tolpan, WildcardsWorkInPlaceTellingOfReadOnlyFiles) {
  TempDir dir;
  const Bytes input = Document(kPackets, {}, "text");
  const Bytes output = Document(kPackets, {0, 4, 5, 6, 7, 8, 12}, "text");
  wptest::MakeDirectory(dir / "d/sub");
  wptest::WriteFile(dir / "d/a.wpd", input);
  wptest::WriteFile(dir / "d/b.wpd", input);
  wptest::WriteFile(dir / "d/c.txt", input);
  wptest::WriteFile(dir / "d/sub/e.wpd", input);
  ::chmod((dir / "d/b.wpd").c_str(), 0444);
  // The output name is not used with a wildcard input.
  const auto result = RunProgram("tolpan", {dir / "d/*.WPD", dir / "d/out.wpd", "-E"});
  // The read-only file is left alone, with its line in its turn.
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, kBanner + "Backup for " + dir / "d/a.wpd" + " saved as " +
                            dir / "d/a.F01\n" + dir / "d/b.wpd" + " is read-only; left as it is\n" +
                            "Backup for " + dir / "d/sub/e.wpd" + " saved as " +
                            dir / "d/sub/e.F01\n");
  // There is no out.wpd and no backup of b.wpd, and c.txt, which does not match the pattern, stays
  // alone too.
  EXPECT_EQ(wptest::ListNames(dir / "d"),
            (std::vector<std::string>{"a.F01", "a.wpd", "b.wpd", "c.txt", "sub"}));
  EXPECT_EQ(wptest::ReadFile(dir / "d/a.wpd"), output);
  EXPECT_EQ(wptest::ReadFile(dir / "d/b.wpd"), input);
  EXPECT_EQ(wptest::ReadFile(dir / "d/sub/e.wpd"), output);

  // A read-only file named alone is a problem, not a skip.
  const auto alone = RunProgram("tolpan", {dir / "d/b.wpd"});
  EXPECT_EQ(alone.exit_status, 1);
  // Named alone, a read-only file gets the same console message as one that does not exist, and
  // the run ends without DONE.
  EXPECT_EQ(alone.console, "Problem with file " + dir / "d/b.wpd" + "\n");
  const auto missing = RunProgram("tolpan", {dir / "d/none.wpd"});
  EXPECT_EQ(missing.console, "Problem with file " + dir / "d/none.wpd" + "\n");
}

// The host file system with the archive bit cleared for chosen names.
class ArchiveSeam final : public wp::FileSystem {
 public:
  // Plain names without a folder, matched against the name in a directory entry, so a name counts
  // in whatever folder it is found.
  std::set<std::string> archived;
  std::optional<std::vector<wp::DirEntry>> ListDirectory(const std::string& d) override {
    auto list = wp::HostFileSystem().ListDirectory(d);
    // A folder the host cannot list is passed on as no value; otherwise each entry is adjusted
    // before the program sees it.
    if (list) {
      for (auto& e : *list) Adjust(e);
    }
    return list;
  }
  // Adjusted in the same way as the listing, so the archive bit of a file does not depend on which
  // of the two calls asks for it.
  std::optional<wp::DirEntry> Stat(const std::string& path) override {
    auto e = wp::HostFileSystem().Stat(path);
    if (e) Adjust(*e);
    return e;
  }
  std::optional<wp::FileIdentity> Identify(const std::string& path) override {
    return wp::HostFileSystem().Identify(path);
  }

 private:
  // The bit is both set and cleared here, so what the host reports for it has no effect on the
  // test. The other attributes are left alone. The cast is there because ~ works on an int and its
  // result has to fit the byte again.
  void Adjust(wp::DirEntry& e) {
    if (archived.count(e.name)) {
      e.attributes |= wp::kAttrArchive;
    } else {
      e.attributes &= static_cast<std::uint8_t>(~wp::kAttrArchive);
    }
  }
};

// `Run` is called directly, since a file system object cannot be handed to a separate process. Its
// arguments start with the first file name, without a program name in front.
TEST(Tolpan, ArchiveOptionTakesOnlyArchivedFiles) {
  TempDir dir;
  const Bytes input = Document(kPackets, {}, "text");
  wptest::WriteFile(dir / "a.wpd", input);
  wptest::WriteFile(dir / "b.wpd", input);
  ArchiveSeam fs;
  fs.archived = {"b.wpd"};
  const std::vector<std::string> args = {dir / "*.wpd", "-AK"};
  EXPECT_EQ(wp::tolpan::Run(fs, args), 0);
  // a.wpd matches the pattern but has its bit cleared, so -A leaves it as it was; the last run,
  // without -A, rewrites it with the bit still clear.
  EXPECT_EQ(wptest::ReadFile(dir / "a.wpd"), input);
  EXPECT_NE(wptest::ReadFile(dir / "b.wpd"), input);
  // Without -A the archive bit does not matter.
  const std::vector<std::string> all = {dir / "*.wpd", "-K"};
  EXPECT_EQ(wp::tolpan::Run(fs, all), 0);
  EXPECT_NE(wptest::ReadFile(dir / "a.wpd"), input);
}

// Failures injected between the steps leave the input as it was.
TEST(Tolpan, FailuresLeaveTheInputUntouched) {
  TempDir dir;
  Wp6Builder b;
  b.StandardExtension();
  b.Add(18, Pattern(100, 1, 3));
  // The text is far larger than the 100000-byte limit set below, while header, index and packet
  // fit easily, so writing fails in the middle of the document area.
  b.Document(std::string(300000, 'x'));
  const Bytes input = b.Build();
  wptest::WriteFile(dir / "a.wpd", input);
  // An older backup must survive the failures, and a new one next to it would show in the
  // listings.
  wptest::WriteFile(dir / "a.F01", std::string("older backup"));

  // The disk fills up while the document area is copied.
  struct rlimit old_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered. The hard one stays, so the test can raise the limit again
  // without special rights.
  small.rlim_cur = 100000;
  // Going over the limit normally kills a process with this signal. Ignoring it is inherited by
  // the started program, whose write then fails with EFBIG, an error it can report. Limit and
  // handler are put back right after the run so that later writes of the test are not affected.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto full = RunProgram("tolpan", {dir / "a.wpd"});
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);
  // A system error while writing ends the run with the error number as exit status and its text on
  // the console, in place of DONE.
  EXPECT_EQ(full.exit_status, EFBIG);
  EXPECT_EQ(full.out, kBanner);
  EXPECT_EQ(full.console, dir / "a.wpd" + ": " + std::strerror(EFBIG) + "\n");
  EXPECT_EQ(wptest::ReadFile(dir / "a.wpd"), input);
  // The partly written new file is gone, and no backup a.F02 has been made.
  EXPECT_EQ(wptest::ListNames(dir.path()), (std::vector<std::string>{"a.F01", "a.wpd"}));

  // The new file cannot be created: a named output in a missing directory.
  const auto no_dir = RunProgram("tolpan", {dir / "a.wpd", dir / "missing/out.wpd"});
  // An output that cannot be created is a milder case than a failed write: it gets a line in the
  // printed text, the status is 1 and the run still ends with DONE.
  EXPECT_EQ(no_dir.exit_status, 1);
  EXPECT_EQ(no_dir.out, kBanner + "Cannot create output file for " + dir / "a.wpd" + "\n");
  EXPECT_EQ(no_dir.console, "DONE\n");
  // An existing folder given as output name ends in the same message as a path through a missing
  // one.
  const auto to_dir = RunProgram("tolpan", {dir / "a.wpd", dir.path()});
  EXPECT_EQ(to_dir.out, kBanner + "Cannot create output file for " + dir / "a.wpd" + "\n");
  EXPECT_EQ(wptest::ReadFile(dir / "a.wpd"), input);
  EXPECT_EQ(wptest::ListNames(dir.path()), (std::vector<std::string>{"a.F01", "a.wpd"}));
}

}  // namespace

namespace {

TEST(Tolpan, BackupNameTakenByADirectoryEndsTheRunWithTheInputIntact) {
  // A directory is no file, so its name is chosen, and giving the input
  // that name is refused by the system.
  TempDir dir;
  const Bytes input = Document(kPackets, {}, "text");
  wptest::WriteFile(dir / "REPORT.WPD", input);
  wptest::MakeDirectory(dir / "REPORT.F01");
  const auto result = RunProgram("tolpan", {dir / "REPORT.WPD"});
  // The status is the system's error number, as for the full disk, and the run stops without DONE.
  // Number 02 is not tried, although it is free.
  EXPECT_EQ(result.exit_status, EEXIST);
  EXPECT_EQ(result.out, kBanner);
  EXPECT_EQ(result.console, dir / "REPORT.WPD" + ": " + std::strerror(EEXIST) + "\n");
  EXPECT_EQ(wptest::ReadFile(dir / "REPORT.WPD"), input);
  EXPECT_EQ(wptest::ListNames(dir.path()), (std::vector<std::string>{"REPORT.F01", "REPORT.WPD"}));
}

}  // namespace

namespace {

TEST(Tolpan, FileOfAnotherUserInAWritableFolderIsNotReplaced) {
  // The folder lets everybody create and rename files, but the document
  // belongs to root and only root may write it: another user must not get
  // it replaced by rewriting it in place.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  TempDir dir;
  // Open to everybody, so the folder's own permissions do not stop the program; what protects the
  // document has to be its owner and mode.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const Bytes input = Document(kPackets, {}, "text");
  wptest::WriteFile(dir / "a.wpd", input);
  // Set explicitly, because the mode of a newly written file depends on the umask of whoever runs
  // the tests.
  ASSERT_EQ(::chmod((dir / "a.wpd").c_str(), 0644), 0);
  wptest::RunOptions as_nobody;
  // 65534 is the usual number of the user and group "nobody" on Linux, which own neither the
  // folder nor the document.
  as_nobody.user_id = 65534;
  as_nobody.group_id = 65534;
  const auto result = RunProgram("tolpan", {dir / "a.wpd", "-K"}, as_nobody);
  EXPECT_EQ(result.exit_status, 1);
  // Compared letter for letter with the program's own message. The file is reported as one that
  // could not be processed, and the run goes on to DONE with status 1.
  EXPECT_EQ(result.out, kBanner + "Cannot fine or process " + dir / "a.wpd" + "\n");
  EXPECT_EQ(result.console, "DONE\n");
  EXPECT_EQ(wptest::ReadFile(dir / "a.wpd"), input);
  // Neither a temporary file nor a backup stays behind, although this user may create files in the
  // folder.
  EXPECT_EQ(wptest::ListNames(dir.path()), std::vector<std::string>{"a.wpd"});
}

}  // namespace
