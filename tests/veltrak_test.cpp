// veltrak run as a user runs it: usage, command-line errors, reference
// swaps in the document text and in note and box packets, progress dots,
// refusals, and the output file that appears only when it is complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_checks.h"
#include "tests/support/run_program.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"

namespace {

using wp::Bytes;
using wptest::Concat;
using wptest::RunProgram;
using wptest::TempDir;

// The fixed start of standard output. Tests that compare r.out add the usage text, a refusal line
// or progress dots behind it, while error messages and DONE are compared apart in r.console.
std::string Banner() {
  return wptest::ProgramBanner("veltrak");
}

// One variable-length code of group 0xD5. The data bytes are the same for each subgroup, so a
// reference before and after a swap has the same length and its subgroup tells the two apart.
Bytes Reference(std::uint8_t subgroup) {
  return wptest::Wp6Variable(0xD5, subgroup, {0, 1, 0, 7, 0});
}

// Holds subgroups 0 to 19 and then 0xFF. The maps below have entries for 0 to 17 only, so 18, 19
// and 0xFF test that a subgroup outside the map is left as it is. The words at both ends show that
// plain text around the codes survives.
Bytes AllReferences() {
  Bytes out = wptest::ToBytes("refs ");
  for (int s = 0; s < 20; ++s) out = Concat({out, Reference(static_cast<std::uint8_t>(s))});
  return Concat({out, Reference(0xFF), wptest::ToBytes(" end")});
}

// Type-8 packet data: the offset of the text at offset 2, then the text.
Bytes NotePacket(const Bytes& text) {
  // The value 6 is the length of this prefix, so the text begins at the first byte behind it. A
  // longer prefix needs a larger value here too.
  return Concat({{0, 0, 6, 0, 0, 0}, text});
}

// A packet before it is built into a document, so that Swapped can change its data and build the
// expected file from the same list.
struct Packet {
  std::uint8_t type;
  Bytes data;
};

// Builds both the inputs and, through Swapped, the expected outputs. The two therefore share
// header, index and packet order and can differ only in the swapped references.
Bytes Document(const Bytes& text, const std::vector<Packet>& packets) {
  wptest::Wp6Builder b;
  b.StandardExtension();
  for (const Packet& p : packets) b.Add(p.type, p.data);
  b.Document(text);
  return b.Build();
}

// The document as veltrak must write it: type-8 packets and the text swapped.
Bytes Swapped(const Bytes& text, std::vector<Packet> packets, const std::uint8_t (&map)[18]) {
  // The list is a copy, so changing it here leaves the caller's packets as they were for the next
  // case. Packets of other types keep their references even when their bytes look the same.
  for (Packet& p : packets) {
    if (p.type == 8) p.data = wptest::SwapReferencesWhole(p.data, map);
  }
  return Document(wptest::SwapReferencesWhole(text, map), packets);
}

// In these maps the index is the subgroup found and the value is the subgroup written. This one
// changes nothing, which is what -FF asks for.
constexpr std::uint8_t kIdentity[18] = {0, 1,  2,  3,  4,  5,  6,  7,  8,
                                        9, 10, 11, 12, 13, 14, 15, 16, 17};
// Footnote references are subgroups 14 and 15 and become 16 and 17. The entries for 16 and 17 map
// to themselves, so endnote references already in the file stay.
constexpr std::uint8_t kFootToEnd[18] = {0, 1,  2,  3,  4,  5,  6,  7,  8,
                                         9, 10, 11, 12, 13, 16, 17, 16, 17};
// Both directions at once: 14 becomes 16 while 16 becomes 14. This holds only if each reference is
// looked up once; changing all 14s first and then all 16s would turn everything back to 14.
constexpr std::uint8_t kFootEndSwap[18] = {0, 1,  2,  3,  4,  5,  6,  7,  8,
                                           9, 10, 11, 12, 13, 16, 17, 14, 15};
// The options chain N to P and P to S, yet the map does not follow the chain: subgroup 2 becomes 4
// and stops there, while a 4 in the input becomes 6. V to G turns 10 and 11 into 12 and 13.
constexpr std::uint8_t kThreeKinds[18] = {0, 1,  4,  5,  6,  7,  6,  7,  8,
                                          9, 12, 13, 12, 13, 14, 15, 16, 17};

// A run without arguments is a request for help and no error: the status is 0, the text goes to
// standard output and the console stays empty.
TEST(VeltrakTest, UsageWithoutArguments) {
  const auto r = RunProgram("veltrak", {});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, Banner() +
                       "Usage: VELTRAK Infile Outfile [-Option] .. [-Option]\n"
                       "            Infile is WP6 doc file to change.\n"
                       "             Results go to Outfile\n"
                       "            Options -- one or more. Each indicates two types\n"
                       "             of references and tells VELTRAK to change the\n"
                       "             first to the second. E.g., -FE changes all Footnote\n"
                       "             autoreferences to Endnote autoreferences\n"
                       "             Use these letters:\n"
                       "             P - Page         S - Secondary page\n"
                       "             C - Chapter      V - Volume\n"
                       "             E - Endnote      F - Footnote\n"
                       "             G - paraGraph/outline number\n"
                       "             N - caption Number\n"
                       "\n");
  EXPECT_EQ(r.console, "");
}

// A bad command line ends the run with status 1 before any output is made. Options are reported in
// upper case, and in the fourth case it is the third option that is named, after two good ones.
TEST(VeltrakTest, CommandLineErrors) {
  TempDir dir;
  wptest::WriteFile(dir / "in.wpd", Document(AllReferences(), {}));
  const struct {
    std::vector<std::string> args;
    std::string console;
  } cases[] = {
      {{"in.wpd"}, "No option specified or missing filename\n"},
      {{"in.wpd", "out.wpd"}, "No option specified or missing filename\n"},
      {{"in.wpd", "out.wpd", "-XE"}, "Command Line Error: -XE\n"},
      {{"in.wpd", "out.wpd", "-FE", "-ef", "-fz"}, "Command Line Error: -FZ\n"},
      {{"in.wpd", "out.wpd", "fe"}, "Command Line Error: FE\n"},
      {{"in.wpd", "out.wpd", "-F"}, "Command Line Error: -F\n"},
  };
  for (const auto& c : cases) {
    wptest::RunOptions options;
    // The arguments are bare file names, so the program must run inside the directory that holds
    // in.wpd.
    options.working_directory = dir.path();
    const auto r = RunProgram("veltrak", c.args, options);
    EXPECT_EQ(r.exit_status, 1) << c.console;
    EXPECT_EQ(r.out, Banner());
    EXPECT_EQ(r.console, c.console);
    // Only the input is left, so neither an output nor a temporary file was created, even where
    // the output name was given.
    EXPECT_EQ(wptest::ListNames(dir.path()), std::vector<std::string>{"in.wpd"});
  }
}

// Compares whole output files with Swapped, so a byte changed outside a reference fails the test
// as much as a reference that was missed.
TEST(VeltrakTest, SwapsReferencesInTextAndNotePackets) {
  // The fixed-length code stands between two runs of references; a scan that stepped over it by a
  // wrong length could miss the references of the second run.
  const Bytes text = Concat({AllReferences(), wptest::Wp6Fixed(0xF0), AllReferences()});
  const std::vector<Packet> packets = {
      {8, NotePacket(AllReferences())},
      {5, Concat({{1, 0}, AllReferences()})},  // not a text packet: left alone
      {18, wptest::ToBytes("summary")},
      // A real-file pattern: the last code runs past the end of the packet.
      {8, NotePacket(Concat({Reference(15), wptest::Wp6Variable(0xD1, 2, {}, 200)}))},
      {8, NotePacket(Reference(14))},
  };
  // Letter case does not matter, a slash serves as well as a hyphen, and a letter after the first
  // two has no effect, as -FEX shows. The same option given twice, as -PS is, acts once.
  const struct {
    std::vector<std::string> options;
    const std::uint8_t (&map)[18];
  } cases[] = {
      {{"-FE"}, kFootToEnd},
      {{"-fe"}, kFootToEnd},
      {{"-FEX"}, kFootToEnd},
      {{"/Fe"}, kFootToEnd},
      {{"-FE", "-EF"}, kFootEndSwap},
      {{"-FF"}, kIdentity},
      {{"-NP", "-PS", "-VG", "-PS"}, kThreeKinds},
  };
  const Bytes input = Document(text, packets);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[0]);
    TempDir dir;
    wptest::WriteFile(dir / "in.wpd", input);
    std::vector<std::string> args = {dir / "in.wpd", dir / "out.wpd"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = RunProgram("veltrak", args);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, Banner());
    EXPECT_EQ(r.console, "DONE\n");
    const Bytes out = wptest::ReadFile(dir / "out.wpd");
    // References are changed in place, so the size cannot move. Checked before the contents, it
    // tells a length error from a wrong byte.
    EXPECT_EQ(out.size(), input.size());
    EXPECT_EQ(out, Swapped(text, packets, c.map));
    EXPECT_EQ(wptest::ListNames(dir.path()), (std::vector<std::string>{"in.wpd", "out.wpd"}));
  }
}

// A dot stands for a further filling of the window while text is searched. The window holds 45000
// bytes: a text of exactly that size prints no dot and one byte more prints one. Packets of a type
// that is not searched are copied without dots, however long.
TEST(VeltrakTest, OneDotPerWindowRefill) {
  const Bytes long_note = NotePacket(wptest::PlainText(60000));  // one refill
  const struct {
    const char* name;
    Bytes text;
    std::vector<Packet> packets;
    std::string dots;
  } cases[] = {
      {"small document", wptest::PlainText(20000), {}, ""},
      {"document area filling the window", wptest::PlainText(45000), {}, ""},
      {"one byte over the window", wptest::PlainText(45001), {}, "."},
      {"references over 200000 bytes",
       [] {
         // Adds pieces of 991 text bytes and one footnote reference until the text has at least
         // 200000 bytes, so that references lie at many different places in the window. Six dots
         // are expected, where four refills of a full 45000 bytes after the first window would
         // hold it all.
         Bytes t;
         while (t.size() < 200000) t = Concat({t, wptest::PlainText(991), Reference(14)});
         return t;
       }(),
       {},
       "......"},
      {"long note packet", wptest::PlainText(100), {{8, long_note}}, "."},
      {"long packet of another type is copied", wptest::PlainText(100), {{9, long_note}}, ""},
      {"empty document area", {}, {{8, NotePacket(AllReferences())}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    wptest::WriteFile(dir / "in.wpd", Document(c.text, c.packets));
    const auto r = RunProgram("veltrak", {dir / "in.wpd", dir / "out.wpd", "-FE"});
    EXPECT_EQ(r.exit_status, 0);
    // Dots go to standard output directly behind the banner, apart from DONE, which is on the
    // console.
    EXPECT_EQ(r.out, Banner() + c.dots);
    EXPECT_EQ(r.console, "DONE\n");
    // The contents are compared in each case, so a reference lost or damaged where one window ends
    // and the next begins is found here.
    EXPECT_EQ(wptest::ReadFile(dir / "out.wpd"), Swapped(c.text, c.packets, kFootToEnd));
  }
}

// An output file that exists is replaced as a whole and not written over from its start.
TEST(VeltrakTest, ReplacesAnExistingOutputFileWhenDone) {
  TempDir dir;
  const Bytes input = Document(AllReferences(), {{8, NotePacket(AllReferences())}});
  wptest::WriteFile(dir / "in.wpd", input);
  // The old file is far longer than the new document, so any of its bytes left at the end would
  // show in the comparison.
  wptest::WriteFile(dir / "out.wpd", std::string(300000, 'o'));
  const auto r = RunProgram("veltrak", {dir / "in.wpd", dir / "out.wpd", "-FE"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(wptest::ReadFile(dir / "out.wpd"),
            Swapped(AllReferences(), {{8, NotePacket(AllReferences())}}, kFootToEnd));
  EXPECT_EQ(wptest::ListNames(dir.path()), (std::vector<std::string>{"in.wpd", "out.wpd"}));
}

// Inputs that end the run. An existing output file stays as it was and no
// temporary file is left behind.
TEST(VeltrakTest, RefusedInputsLeaveTheOutputAlone) {
  wptest::Wp6Builder password;
  password.StandardExtension().Password(0x1234).Document(AllReferences());
  wptest::Wp6Builder bad_marker;
  bad_marker.StandardExtension().IndexMarker(7).Document(AllReferences());
  wptest::Wp6Builder short_index;
  // The index claims 40 entries, more than the short file holds.
  short_index.StandardExtension().CountOverride(40).Document(wptest::ToBytes("x"));
  wptest::Wp6Builder packet_past_end;
  packet_past_end.StandardExtension().Document(AllReferences());
  // The index entry gives size 500 at offset 90000, far behind the last byte. The type 3 packet
  // below does the same for a packet that is only copied, so both ways of handling a packet must
  // check the range.
  packet_past_end.Add(wptest::Wp6Packet{8, 0, 0, 0, NotePacket(AllReferences()), 500, 90000});
  wptest::Wp6Builder other_packet_past_end;
  other_packet_past_end.StandardExtension().Document(AllReferences());
  other_packet_past_end.Add(wptest::Wp6Packet{3, 0, 0, 0, Bytes(10, 1), 500, 90000});
  wptest::Wp6Builder negative_size;
  negative_size.StandardExtension().Document(AllReferences());
  negative_size.Add(wptest::Wp6Packet{3, 0, 0, 0, Bytes(10, 1), -5, std::nullopt});
  wptest::Wp5Builder wp5;
  wp5.Document(wptest::ToBytes("five"));
  wptest::HeaderFields macro;
  macro.file_type = 11;

  // One message serves five of the cases, so it does not tell which check refused the input; the
  // case name in the trace does.
  const std::string kProblems = "Insufficient memoryor input file problems\n";
  const struct {
    const char* name;
    std::optional<Bytes> input;  // nothing: the input does not exist
    std::string out;             // after the banner; IN stands for the input's name
    std::string console;
  } cases[] = {
      {"password", password.Build(), "IN is password protected -- no processing\n",
       "Problem with IN\n"},
      {"5.x document", wp5.Build(), "", "Problem with IN\n"},
      {"not a document", wptest::MakeHeader(macro), "", "Problem with IN\n"},
      {"not WordPerfect", wptest::ToBytes("plain text, quite long enough"), "",
       "Problem with IN\n"},
      {"shorter than a header", Bytes{0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 10, 2}, "",
       "Problem with IN\n"},
      {"missing", std::nullopt, "", "Cannot fine or process IN\n"},
      {"index marker not 2", bad_marker.Build(), "", kProblems},
      {"index shorter than its count", short_index.Build(), "", kProblems},
      {"note packet past the end of the file", packet_past_end.Build(), "", kProblems},
      {"other packet past the end of the file", other_packet_past_end.Build(), "", kProblems},
      {"negative packet size", negative_size.Build(), "", kProblems},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string in = dir / "in.wpd";
    std::vector<std::string> expected_files = {"in.wpd", "out.wpd"};
    if (c.input) {
      wptest::WriteFile(in, *c.input);
    } else {
      // With no input file the directory must hold the old output alone; the program may not
      // create the input either.
      expected_files = {"out.wpd"};
    }
    wptest::WriteFile(dir / "out.wpd", std::string("old output"));
    const auto r = RunProgram("veltrak", {in, dir / "out.wpd", "-FE"});
    // Puts the real path in place of each IN. The search goes on behind the inserted path, so an
    // IN inside the path is not replaced again: in "Problem with IN" the match is at 13 and the
    // next search starts at 13 plus the path's length. Only capitals match, which keeps
    // "Insufficient" and "input" whole.
    auto with_name = [&](std::string text) {
      for (std::size_t at = 0; (at = text.find("IN", at)) != std::string::npos; at += in.size()) {
        text.replace(at, 2, in);
      }
      return text;
    };
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, Banner() + with_name(c.out));
    EXPECT_EQ(r.console, with_name(c.console));
    EXPECT_EQ(wptest::ReadText(dir / "out.wpd"), "old output");
    EXPECT_EQ(wptest::ListNames(dir.path()), expected_files);
  }
}

// An input read from a pipe cannot be positioned at its document area:
// the run ends with the error instead of writing a document without text.
TEST(VeltrakTest, InputThatCannotBePositionedEndsTheRun) {
  TempDir dir;
  wptest::Wp6Builder b;
  b.Document(AllReferences());  // no packets: nothing else needs a seek
  wptest::WriteFile(dir / "out.wpd", std::string("old output"));
  wptest::RunOptions options;
  const Bytes input = b.Build();
  // The document is fed through standard input, which the program then opens by the name
  // /dev/stdin.
  options.input.assign(input.begin(), input.end());
  const auto r = RunProgram("veltrak", {"/dev/stdin", dir / "out.wpd", "-FE"}, options);
  // A pipe is no regular file: it is refused before a byte is read.
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.console.find("Cannot fine or process /dev/stdin"), std::string::npos) << r.console;
  EXPECT_EQ(wptest::ReadText(dir / "out.wpd"), "old output");
  EXPECT_EQ(wptest::ListNames(dir.path()), std::vector<std::string>{"out.wpd"});
}

// The cases above start with an output file in place; here there is none, and the refusal must not
// create one.
TEST(VeltrakTest, PasswordProtectedInputCreatesNoOutput) {
  TempDir dir;
  wptest::Wp6Builder b;
  b.StandardExtension().Password(7).Document(AllReferences());
  wptest::WriteFile(dir / "in.wpd", b.Build());
  const auto r = RunProgram("veltrak", {dir / "in.wpd", dir / "out.wpd", "-FE"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(wptest::ListNames(dir.path()), std::vector<std::string>{"in.wpd"});
}

// Input and output are compared as files and not as names: a path through a folder, a symbolic
// link and a hard link each lead to the same file and are refused before anything is written.
TEST(VeltrakTest, SameFileUnderAnotherNameIsRefused) {
  const struct {
    const char* name;
    std::string output;  // relative to the directory
  } cases[] = {
      {"same name", "in.wpd"},
      {"dotted path", "./sub/../in.wpd"},
      {"symbolic link", "link.wpd"},
      {"hard link", "hard.wpd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Bytes input = Document(AllReferences(), {});
    wptest::WriteFile(dir / "in.wpd", input);
    // The dotted path goes through this folder, so it must exist for the path to lead to in.wpd.
    // All links are made for each case, which lets one list of names serve them all.
    wptest::MakeDirectory(dir / "sub");
    ASSERT_EQ(::symlink("in.wpd", (dir / "link.wpd").c_str()), 0);
    ASSERT_EQ(::link((dir / "in.wpd").c_str(), (dir / "hard.wpd").c_str()), 0);
    wptest::RunOptions options;
    options.working_directory = dir.path();
    const auto r = RunProgram("veltrak", {"in.wpd", c.output, "-FE"}, options);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, Banner());
    EXPECT_EQ(r.console, "Input and output filenames must be different\n");
    EXPECT_EQ(wptest::ReadFile(dir / "in.wpd"), input);
    EXPECT_EQ(wptest::ListNames(dir.path()),
              (std::vector<std::string>{"hard.wpd", "in.wpd", "link.wpd", "sub"}));
  }
}

// A missing folder and a name taken by a folder give the same message. The folder stays empty, so
// no temporary file is left in it.
TEST(VeltrakTest, OutputThatCannotBeCreated) {
  const struct {
    const char* name;
    std::string output;
  } cases[] = {
      {"missing directory", "nodir/out.wpd"},
      {"a directory", "sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    wptest::WriteFile(dir / "in.wpd", Document(AllReferences(), {}));
    wptest::MakeDirectory(dir / "sub");
    wptest::RunOptions options;
    options.working_directory = dir.path();
    const auto r = RunProgram("veltrak", {"in.wpd", c.output, "-FE"}, options);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.console, "Cannot create output file\n");
    EXPECT_EQ(wptest::ListNames(dir.path()), (std::vector<std::string>{"in.wpd", "sub"}));
    EXPECT_TRUE(wptest::ListNames(dir / "sub").empty());
  }
}

TEST(VeltrakTest, OutputThroughASymbolicLinkWritesTheLinkedFile) {
  TempDir dir;
  const Bytes input = Document(AllReferences(), {});
  wptest::WriteFile(dir / "in.wpd", input);
  wptest::MakeDirectory(dir / "sub");
  wptest::WriteFile(dir / "sub/target.wpd", std::string("old"));
  ASSERT_EQ(::symlink("sub/target.wpd", (dir / "out.wpd").c_str()), 0);
  const auto r = RunProgram("veltrak", {dir / "in.wpd", dir / "out.wpd", "-FE"});
  EXPECT_EQ(r.exit_status, 0);
  struct stat info {};
  // lstat looks at the link itself. stat would follow it and report a regular file even if the
  // link were still in place.
  ASSERT_EQ(::lstat((dir / "out.wpd").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(wptest::ReadFile(dir / "sub/target.wpd"), Swapped(AllReferences(), {}, kFootToEnd));
  // A temporary file beside the link's target would be left in this folder, not in the one the
  // output was named in.
  EXPECT_EQ(wptest::ListNames(dir / "sub"), std::vector<std::string>{"target.wpd"});
}

// An output name that is a named pipe (or a device) is written into, never
// replaced by a regular file; with nobody reading the pipe the output cannot
// be created, and the run ends instead of waiting.
TEST(VeltrakTest, OutputThatIsANamedPipeIsWrittenIntoIt) {
  const struct {
    const char* name;
    bool reader;
  } cases[] = {
      {"a reader waits on the pipe", true},
      {"nobody reads the pipe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    wptest::WriteFile(dir / "in.wpd", Document(AllReferences(), {}));
    const std::string pipe = dir / "out.pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The document is far smaller than a pipe's buffer, so the writer never
    // waits for this end to read.
    const int reader = c.reader ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    // Opening the reading end without blocking succeeds at once, with no writer yet. It must be
    // open before the program runs, since that is what lets the program open the pipe for writing.
    ASSERT_EQ(reader >= 0, c.reader);
    const auto r = RunProgram("veltrak", {dir / "in.wpd", pipe, "-FE"});
    struct stat info {};
    ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(wptest::ListNames(dir.path()), (std::vector<std::string>{"in.wpd", "out.pipe"}));
    if (!c.reader) {
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_EQ(r.console, "Cannot create output file\n");
      continue;
    }
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.console, "DONE\n");
    Bytes received(1 << 16);
    // The program has ended, so its whole output already waits in the pipe and one read fetches
    // it. An error gives -1, which becomes an empty result below and fails the comparison.
    const ssize_t got = ::read(reader, received.data(), received.size());
    ::close(reader);
    received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_EQ(received, Swapped(AllReferences(), {}, kFootToEnd));
  }
}

}  // namespace
