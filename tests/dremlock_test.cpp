/*
 * Runs the dremlock program on WP6 macros built in memory and checks its exit status, its printed
 * text and the files it leaves. Input and expected output mostly come from the same helper: Macro
 * turns Spec entries into packets through PacketOf, so an expected file is the input rebuilt from
 * fewer packets, without the header extension and, when the source text goes, with file type 72.
 * Tests work in temporary directories; where one directory serves two runs, the second run sees
 * the files the first one left.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/file_checks.h"
#include "tests/support/run_program.h"
#include "tests/support/wp_builder.h"

namespace {

using wptest::Pattern;

using wp::Bytes;
using wptest::RunProgram;
using wptest::TempDir;
using wptest::Wp6Builder;
using wptest::Wp6Packet;

const std::string kBanner = wptest::ProgramBanner("dremlock");

struct Spec {
  std::uint8_t type;
  Bytes data;
};

// `k` is the packet's position in the input, not in the output. Packet 3 gets flags 0x63 and the
// words 0x3303 and 0x4403, and keeps them in an expected file where it is only the third packet,
// so a program that renumbered or mixed up entries would fail the comparison.
Wp6Packet PacketOf(const Spec& s, std::size_t k) {
  Wp6Packet p;
  p.type = s.type;
  p.flags = static_cast<std::uint8_t>(0x60 + k);
  p.aux1 = static_cast<std::uint16_t>(0x3300 + k);
  p.aux2 = static_cast<std::uint16_t>(0x4400 + k);
  p.data = s.data;
  return p;
}

// A macro file made of the packets `keep` selects from `packets` (all when
// empty), with flags and carried words tied to the packet's input position.
Bytes Macro(const std::vector<Spec>& packets, const std::vector<std::size_t>& keep,
            std::string_view source, bool extension, std::uint8_t file_type = 10) {
  Wp6Builder b;
  if (extension) b.StandardExtension();
  // The index flags and the rest pattern are the same for input and expected files, so a byte
  // comparison also proves that they are carried over.
  b.FileType(file_type).IndexFlags(0x21).IndexRest(Pattern(10, 0x90, 5));
  // Packets are added in the order of `keep`, and an empty `keep` adds none; the -N -U row relies
  // on that to expect an index without packets.
  for (std::size_t k : keep) b.Add(PacketOf(packets[k], k));
  b.Document(source);
  return b.Build();
}

// The lengths all differ, so data copied from a wrong offset shows up. With packets 1, 2, 3 and 5
// kept, the index takes 14 * 5 bytes from offset 16, the data 9 + 7 + 0 + 6 bytes from 86, and the
// document starts at 108. Packet 3 has no data but must still keep its entry.
const std::vector<Spec> kPackets = {
    {30, Pattern(20, 1, 5)},  // 0 dropped always
    {10, Pattern(9, 2, 5)},   // 1 run packet
    {18, Pattern(7, 3, 5)},   // 2 summary
    {19, {}},                 // 3 run packet of size 0
    {5, Pattern(4, 4, 5)},    // 4 dropped always
    {20, Pattern(6, 5, 5)},   // 5 run packet
    {0, Pattern(3, 6, 5)},    // 6 deleted: dropped
};
const std::vector<std::size_t> kAll = {0, 1, 2, 3, 4, 5, 6};
// The space after \x0a ends the hex escape; a hex digit in its place would become part of the
// character.
const std::string kSource = "Application (WP;WPWP;Default)\x0a Type (\"x\")";

// Names an output file, so the input has to stay as it was and no backup is involved. Tests of
// in-place work call RunProgram directly instead.
wptest::RunResult Dremlock(const TempDir& dir, const Bytes& input,
                           std::vector<std::string> options) {
  wptest::WriteFile(dir / "in.wcm", input);
  std::vector<std::string> args = {dir / "in.wcm", dir / "out.wcm"};
  args.insert(args.end(), options.begin(), options.end());
  return RunProgram("dremlock", args);
}

TEST(Dremlock, OptionTable) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::size_t> kept;
    bool source;
  };
  // The rows also fix the option syntax: a slash or a dash, either case, and letters joined or
  // apart in any order. -N implies the source text even without -S, and leaves only the summary,
  // which -U then removes as well.
  const Case cases[] = {
      {{}, {1, 2, 3, 5}, false},  {{"-S"}, {1, 2, 3, 5}, true},
      {{"-U"}, {1, 3, 5}, false}, {{"-S", "-U"}, {1, 3, 5}, true},
      {{"/us"}, {1, 3, 5}, true}, {{"-N"}, {2}, true},
      {{"-NS"}, {2}, true},       {{"-SN"}, {2}, true},
      {{"-n", "-s"}, {2}, true},  {{"-N", "-U"}, {}, true},
  };
  const Bytes input = Macro(kPackets, kAll, kSource, true);
  for (const Case& c : cases) {
    std::string label;
    for (const auto& o : c.options) label += o + " ";
    SCOPED_TRACE(label);
    TempDir dir;
    const auto result = Dremlock(dir, input, c.options);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.console, "DONE\n");
    // The header extension is dropped: index-area offset 0, index at 16.
    const Bytes expected =
        Macro(kPackets, c.kept, c.source ? kSource : "", false, c.source ? 10 : 72);
    // Comparing whole files covers header, index, packet data and source text at once.
    EXPECT_EQ(wptest::ReadFile(dir / "out.wcm"), expected);
    EXPECT_EQ(wptest::ReadFile(dir / "in.wcm"), input);
  }
}

TEST(Dremlock, ExampleOfTheFourPackets) {
  TempDir dir;
  const std::vector<Spec> packets = {{10, Pattern(11, 1, 5)},
                                     {18, Pattern(13, 2, 5)},
                                     {20, Pattern(17, 3, 5)},
                                     {30, Pattern(19, 4, 5)}};
  const auto result = Dremlock(dir, Macro(packets, {0, 1, 2, 3}, kSource, false), {});
  EXPECT_EQ(result.exit_status, 0);
  const Bytes out = wptest::ReadFile(dir / "out.wcm");
  EXPECT_EQ(out[9], 72);
  EXPECT_EQ(wp::GetLe16(out, 18), 4);  // count: three entries
  // The document offset is 16 + 56 + 41 = 113: the header, four index entries of 14 bytes (the
  // index's own entry and three packets) and the packet data. Without source text the file ends
  // right there, so its size is the same number.
  EXPECT_EQ(wp::GetLe32(out, 4), 16u + 14 * 4 + 11 + 13 + 17);
  EXPECT_EQ(out.size(), 16u + 14 * 4 + 11 + 13 + 17);

  // -N -U: no entries, the source text at offset 30.
  const auto bare = Dremlock(dir, Macro(packets, {0, 1, 2, 3}, kSource, true), {"-N", "-U"});
  EXPECT_EQ(bare.exit_status, 0);
  const Bytes nu = wptest::ReadFile(dir / "out.wcm");
  EXPECT_EQ(wp::GetLe32(nu, 4), 30u);
  // The index's own entry is still counted when no packet is left, which puts the text at 16 + 14
  // = 30.
  EXPECT_EQ(wp::GetLe16(nu, 18), 1);
  EXPECT_EQ(std::string(nu.begin() + 30, nu.end()), kSource);
}

TEST(Dremlock, FilesLeftAloneTable) {
  struct Case {
    const char* what;
    Bytes input;
    bool password_line;
  };
  Bytes wp5 = Macro(kPackets, kAll, kSource, true);
  wp5[10] = 0;
  Bytes locked = Macro(kPackets, kAll, kSource, true);
  wp::PutLe16(locked, 12, 0x5151);
  // Each row breaks one condition. The first still holds packets of types 19 and 20, so it is the
  // missing type 10 that stops the run; the second has a type 10 packet, so there the file type
  // decides. All of them count as success, with exit status 0.
  const Case cases[] = {
      {"no run packet", Macro(kPackets, {0, 2, 3, 4, 5}, kSource, true), false},
      {"already compacted (file type 72)", Macro(kPackets, {1, 2}, "", false, 72), false},
      {"5.x file", wp5, false},
      {"password protected", locked, true},
      {"setup file", Macro(kPackets, kAll, "", true, 17), false},
      {"no usable index",
       [] {
         Wp6Builder b;
         b.Add(10, Pattern(4, 1, 5));
         b.IndexMarker(7);
         return b.Build();
       }(),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    wptest::WriteFile(dir / "m.wcm", c.input);
    const auto result = RunProgram("dremlock", {dir / "m.wcm"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(
        result.out,
        kBanner + (c.password_line ? dir / "m.wcm" + " is password protected -- no processing\n"
                                   : std::string()));
    EXPECT_EQ(result.console, "DONE\n");
    EXPECT_EQ(wptest::ReadFile(dir / "m.wcm"), c.input);
    // The directory listing proves that no backup or temporary file was left for a file that was
    // not processed.
    EXPECT_EQ(wptest::ListNames(dir.path()), std::vector<std::string>{"m.wcm"});
  }
}

TEST(Dremlock, SecondRunDoesNotAcceptItsOwnOutput) {
  TempDir dir;
  wptest::WriteFile(dir / "m.wcm", Macro(kPackets, kAll, kSource, true));
  auto first = RunProgram("dremlock", {dir / "m.wcm", "-K"});
  EXPECT_EQ(first.exit_status, 0);
  const Bytes once = wptest::ReadFile(dir / "m.wcm");
  EXPECT_EQ(once, Macro(kPackets, {1, 2, 3, 5}, "", false, 72));
  // Runs without -K on purpose of the check below: had the file been processed again, a backup
  // would appear in the listing.
  auto second = RunProgram("dremlock", {dir / "m.wcm"});
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_EQ(second.out, kBanner);
  EXPECT_EQ(wptest::ReadFile(dir / "m.wcm"), once);
  EXPECT_EQ(wptest::ListNames(dir.path()), std::vector<std::string>{"m.wcm"});
}

TEST(Dremlock, InPlaceBackupAndTimeStamp) {
  TempDir dir;
  const Bytes input = Macro(kPackets, kAll, kSource, true);
  const std::time_t old_time = 900000000;  // 1998
  // Both rounds share the directory, so the order matters: the first leaves m.M01 behind, and the
  // second must then choose m.M02. The input is written anew each time because the previous run
  // replaced it.
  for (const bool t : {false, true}) {
    SCOPED_TRACE(t);
    wptest::WriteFile(dir / "m.wcm", input);
    wptest::SetModificationTime(dir / "m.wcm", old_time);
    std::vector<std::string> args = {dir / "m.wcm"};
    if (t) args.push_back("-t");
    // Taken before the program starts, so that an output stamped during the run can't be older
    // than it.
    const std::time_t before = std::time(nullptr);
    const auto result = RunProgram("dremlock", args);
    EXPECT_EQ(result.exit_status, 0);
    const std::string backup = t ? "m.M02" : "m.M01";
    EXPECT_EQ(result.out,
              kBanner + "Backup for " + dir / "m.wcm" + " saved as " + dir / backup + "\n");
    EXPECT_EQ(wptest::ReadFile(dir / backup), input);
    EXPECT_EQ(wptest::ModificationTime(dir / backup), old_time);
    if (t) {
      EXPECT_GE(wptest::ModificationTime(dir / "m.wcm"), before);
    } else {
      EXPECT_EQ(wptest::ModificationTime(dir / "m.wcm"), old_time);
    }
  }
}

TEST(Dremlock, DamagedMacrosGetTheirLineWithTheInputIntact) {
  struct Case {
    const char* what;
    Bytes input;
  };
  Bytes truncated = Macro(kPackets, kAll, kSource, true);
  // Cuts the file after the index's own 14-byte entry, two whole packet entries and 2 bytes of the
  // third, while the index still announces all seven packets.
  truncated.resize(512 + 14 + 30);
  // The packet really holds 8 bytes; `size` replaces only the length stated in the index, so 5000
  // reaches past the end of the file.
  auto with_run_packet = [](std::optional<std::int32_t> size, std::optional<std::uint32_t> at) {
    Wp6Builder b;
    Wp6Packet p;
    p.type = 10;
    p.data = Pattern(8, 1, 5);
    p.size = size;
    p.offset = at;
    b.Add(p);
    b.Document("source");
    return b.Build();
  };
  const Case cases[] = {
      {"file ends inside the index", truncated},
      {"run packet past the end", with_run_packet(5000, {})},
      {"negative size", with_run_packet(-8, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    wptest::WriteFile(dir / "m.wcm", c.input);
    const auto result = RunProgram("dremlock", {dir / "m.wcm", "-S"});
    EXPECT_EQ(result.exit_status, 1);
    // rfind with position 0 tests for a prefix, so the wording after "its " is left open.
    EXPECT_EQ(result.out.rfind(kBanner + dir / "m.wcm" + ": damaged file, its ", 0), 0u)
        << result.out;
    EXPECT_EQ(result.console, "DONE\n");
    EXPECT_EQ(wptest::ReadFile(dir / "m.wcm"), c.input);
    EXPECT_EQ(wptest::ListNames(dir.path()), std::vector<std::string>{"m.wcm"});
  }
}

TEST(Dremlock, UsageAndCommandLineErrors) {
  const auto usage = RunProgram("dremlock", {});
  EXPECT_EQ(usage.exit_status, 0);
  EXPECT_EQ(usage.out, kBanner +
                           "Usage: Dremlock Infile [Outfile] [-Option] .. [-Option]\n"
                           "          Infile:  WP60 Macro. May include wildcards\n"
                           "          Outfile:  Crushed macro - not used with wildcard input\n"
                           "           If no outfile, output written to Infile, backup created\n"
                           "          Options: (format: e.g., -K -T or,  e.g., -KT)\n"
                           "           -K kills the backup if no outfile specified\n"
                           "           -T output gets new time and date\n"
                           "           -A process wildcard files only if archive bit set\n"
                           "           -E process wildcard through directory trEE\n"
                           "           -S preserve Source text\n"
                           "           -U delete document sUmmary\n"
                           "           -N Non-running macro (output is source only)\n");
  TempDir dir;
  // The loop variable is a std::string, not a char pointer, so that it can be joined to the
  // expected message. In -SD the S is valid, yet the whole argument is reported.
  wptest::WriteFile(dir / "m.wcm", Macro(kPackets, kAll, kSource, true));
  // Letters of the prefix stripper mean nothing here.
  for (const std::string bad : {"-P", "-C", "-SD"}) {
    const auto result = RunProgram("dremlock", {dir / "m.wcm", bad});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.console, "Command Line Error: " + bad + "\n");
  }
  // A run without an output file would have left a backup, so a single name shows that nothing was
  // processed.
  EXPECT_EQ(wptest::ListNames(dir.path()), std::vector<std::string>{"m.wcm"});
}

}  // namespace
