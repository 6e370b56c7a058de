/*
 * Exercises the viewer shell from option text to printed output. The option tests pass strings to
 * the parser and read the resulting Settings; the input tests turn file specifications into file
 * lists and split a piped stream into documents. The document tests open byte images made by the
 * builders and compare status, summary and text offset, and the printing tests compare exact UTF-8
 * output. Files are made in temporary folders and streams are held in memory, with expected values
 * mostly kept in tables, so a new case is usually one more row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "formats/byte_stream.h"
#include "runtime/file.h"
#include "runtime/file_system.h"
#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"
#include "viewer/shell/document.h"
#include "viewer/shell/input_selection.h"
#include "viewer/shell/options.h"
#include "viewer/shell/page_printer.h"

namespace wp::quorvel {
namespace {

using wptest::Bytes;
using wptest::Concat;
using wptest::TempDir;
using wptest::ToBytes;
using wptest::WriteFile;

// ---- options ----

struct OptionCase {
  // The fields after the outcome give the settings expected afterwards, so a refused or help
  // option has to leave the defaults: rewrap on, colour 0, width 75, no pick lists.
  std::string option;
  OptionOutcome outcome;
  bool rewrap;
  std::uint8_t colour;
  std::int16_t width;
  bool pick;
};

TEST(QuorvelOptions, EachOptionFromDefaults) {
  // Letters match in either case, after a slash or a dash. Blanks after a width are accepted ("-w
  // 40 " gives 40), but a blank between digits is not ("/W 6 5"). 99999 is refused because the
  // width is a 16-bit signed number, at most 32767.
  const OptionCase cases[] = {
      {"/R", OptionOutcome::kApplied, true, 0, 75, false},
      {"/ry", OptionOutcome::kApplied, true, 0, 75, false},
      {"/RY", OptionOutcome::kApplied, true, 0, 75, false},
      {"/RN", OptionOutcome::kApplied, false, 0, 75, false},
      {"/RX", OptionOutcome::kApplied, false, 0, 75, false},
      {"-M", OptionOutcome::kApplied, true, 2, 75, false},
      {"/my", OptionOutcome::kApplied, true, 2, 75, false},
      {"/MN", OptionOutcome::kApplied, true, 0, 75, false},
      {"/W65", OptionOutcome::kApplied, true, 0, 65, false},
      {"-w 40 ", OptionOutcome::kApplied, true, 0, 40, false},
      {"/W-3", OptionOutcome::kApplied, true, 0, -3, false},
      {"/P", OptionOutcome::kApplied, true, 0, 75, true},
      {"/W", OptionOutcome::kBadParam, true, 0, 75, false},
      {"/W6x", OptionOutcome::kBadParam, true, 0, 75, false},
      {"/W99999", OptionOutcome::kBadParam, true, 0, 75, false},
      {"/W 6 5", OptionOutcome::kBadParam, true, 0, 75, false},
      {"/Z", OptionOutcome::kBadParam, true, 0, 75, false},
      {"-", OptionOutcome::kBadParam, true, 0, 75, false},
      {"/H", OptionOutcome::kHelp, true, 0, 75, false},
      {"-h", OptionOutcome::kHelp, true, 0, 75, false},
      {"/?", OptionOutcome::kHelp, true, 0, 75, false},
  };
  for (const OptionCase& c : cases) {
    // A new Settings for each case keeps one option's effect from hiding the failure of the next.
    Settings s;
    EXPECT_EQ(ApplyOption(c.option, s), c.outcome) << c.option;
    EXPECT_EQ(s.rewrap, c.rewrap) << c.option;
    EXPECT_EQ(s.colour_choice, c.colour) << c.option;
    EXPECT_EQ(s.line_width, c.width) << c.option;
    EXPECT_EQ(s.pick_lists, c.pick) << c.option;
  }
}

// Width 0 is worked out from the screen when it is needed: 80 columns give 75 and 132 give 127.
// The result has a floor of 10, so 12 columns give 10 and not 7. A width other than 0 is used as
// it is, whatever the screen: 60 stays 60 on 132 columns.
TEST(QuorvelOptions, WidthZeroIsTheScreenLessFive) {
  struct Case {
    const char* option;
    int columns;
    int width;
  };
  const Case cases[] = {
      {"-W0", 80, 75},
      {"-W0", 132, 127},
      {"-W0", 12, 10},
      {"-W60", 132, 60},
  };
  for (const Case& c : cases) {
    Settings settings;
    ASSERT_EQ(ApplyOption(c.option, settings), OptionOutcome::kApplied);
    EXPECT_EQ(LineWidthFor(settings, c.columns), c.width) << c.option << " " << c.columns;
  }
}

TEST(QuorvelOptions, SectionsAreShownWithXAndNotWithXN) {
  const std::pair<const char*, bool> cases[] = {{"/X", true},  {"-x", true},   {"/XY", true},
                                                {"-xy", true}, {"/XN", false}, {"-xn", false}};
  for (const auto& [option, shown] : cases) {
    Settings s;
    // Starting from the opposite value means the option has to write the field; one that was
    // accepted but did nothing would be caught.
    s.show_sections = !shown;
    EXPECT_EQ(ApplyOption(option, s), OptionOutcome::kApplied) << option;
    EXPECT_EQ(s.show_sections, shown) << option;
  }
  // A configuration line makes it the default; the command line undoes it.
  Settings s;
  // The same Settings goes through the configuration text first and the command line second. That
  // order is what lets "-XN" win; reversed, the "-X" line would have the last word.
  ASSERT_EQ(ApplyConfigText("-X\n", s).outcome, OptionOutcome::kApplied);
  EXPECT_TRUE(s.show_sections);
  std::vector<std::string> specs;
  const std::vector<std::string> args = {"-XN", "a.wpd"};
  ASSERT_EQ(ApplyCommandLine(HostFileSystem(), args, s, specs).outcome, OptionOutcome::kApplied);
  EXPECT_FALSE(s.show_sections);
}

TEST(QuorvelOptions, TheWheelScrollsUnlessKN) {
  EXPECT_TRUE(Settings{}.wheel);
  const std::pair<const char*, bool> cases[] = {
      {"/K", true}, {"-k", true}, {"/KY", true}, {"/KN", false}, {"-kn", false}};
  for (const auto& [option, wheel] : cases) {
    Settings s;
    // As with the sections, the field starts out wrong, so "/K" is tested even though the wheel is
    // on by default.
    s.wheel = !wheel;
    EXPECT_EQ(ApplyOption(option, s), OptionOutcome::kApplied) << option;
    EXPECT_EQ(s.wheel, wheel) << option;
  }
  Settings s;
  ASSERT_EQ(ApplyConfigText("  -KN \n", s).outcome, OptionOutcome::kApplied);
  EXPECT_FALSE(s.wheel);
}

TEST(QuorvelOptions, ClassicAndAsciiFromTheCommandLineOrAConfigurationLine) {
  const struct {
    const char* option;
    OptionOutcome outcome;
    // A pointer to member lets one loop check either flag.
    bool Settings::*field;
  } cases[] = {{"--classic", OptionOutcome::kApplied, &Settings::classic},
               {"--classicx", OptionOutcome::kBadParam, &Settings::classic},
               {"--clas", OptionOutcome::kBadParam, &Settings::classic},
               {"--ascii", OptionOutcome::kApplied, &Settings::ascii},
               {"--asciii", OptionOutcome::kBadParam, &Settings::ascii}};
  for (const auto& c : cases) {
    Settings s;
    // Both flags must start off, otherwise the check after ApplyOption would prove nothing for the
    // accepted names. The long names must match in full: a shortened "--clas" and a lengthened
    // "--classicx" are both refused and leave the flag off.
    EXPECT_FALSE(s.*c.field) << c.option;
    EXPECT_EQ(ApplyOption(c.option, s), c.outcome) << c.option;
    EXPECT_EQ(s.*c.field, c.outcome == OptionOutcome::kApplied) << c.option;
    // A second Settings is needed because the first may already have the flag set, which would
    // hide a configuration line that had no effect.
    Settings from_file;
    EXPECT_EQ(ApplyConfigText("  " + std::string(c.option) + " \r\n", from_file).outcome, c.outcome)
        << c.option;
    EXPECT_EQ(from_file.*c.field, c.outcome == OptionOutcome::kApplied) << c.option;
  }
}

TEST(QuorvelOptions, MonoIsUndoneByMN) {
  Settings s;
  // The colour has to leave 0 first, to 2 by the table above, since 0 is also the default and
  // "/mn" alone would show nothing.
  ASSERT_EQ(ApplyOption("/M", s), OptionOutcome::kApplied);
  ASSERT_EQ(ApplyOption("/mn", s), OptionOutcome::kApplied);
  EXPECT_EQ(s.colour_choice, 0);
}

TEST(QuorvelOptions, CommandLineStopsAtFirstBadOptionAndKeepsSpecs) {
  TempDir dir;
  Settings s;
  std::vector<std::string> specs;
  // Arguments are taken from left to right. "a.wpd" is collected, "/RN" is applied and "/Z" ends
  // the run, so "/?" does not turn the outcome into help and "b.wpd" is not collected. What came
  // before the bad option stays in effect.
  const std::vector<std::string> args = {"a.wpd", "/RN", "/Z", "/?", "b.wpd"};
  const OptionsResult r = ApplyCommandLine(HostFileSystem(), args, s, specs);
  EXPECT_EQ(r.outcome, OptionOutcome::kBadParam);
  EXPECT_EQ(r.offending, "/Z");
  EXPECT_FALSE(s.rewrap);
  EXPECT_EQ(specs, std::vector<std::string>{"a.wpd"});
}

TEST(QuorvelOptions, SlashArgumentNamingAnExistingPathIsASpec) {
  TempDir dir;
  FileSystem& fs = HostFileSystem();
  // A slash can begin an option or an absolute path. These two count as options only while the
  // host has no entry of that name in its root folder.
  EXPECT_TRUE(IsOptionArgument(fs, "/RN"));
  EXPECT_TRUE(IsOptionArgument(fs, "/W65"));
  // A leading dash settles it: later slashes do not make this a path.
  EXPECT_TRUE(IsOptionArgument(fs, "-anything/at/all"));
  EXPECT_FALSE(IsOptionArgument(fs, dir.path()));  // holds a further "/"
  EXPECT_FALSE(IsOptionArgument(fs, "/tmp"));      // exists
  EXPECT_FALSE(IsOptionArgument(fs, "plain.wpd"));
}

TEST(QuorvelOptions, ConfigLinesTrimmedAndOverriddenInOrder) {
  Settings s;
  // One text mixes the line forms: blanks and a tab around options, CR LF and LF endings, an empty
  // line that is skipped, and a last line without an ending.
  const OptionsResult r = ApplyConfigText("  /RN \r\n\n\t/W60\r\n/M", s);
  EXPECT_EQ(r.outcome, OptionOutcome::kApplied);
  EXPECT_FALSE(s.rewrap);
  EXPECT_EQ(s.line_width, 60);
  EXPECT_EQ(s.colour_choice, 2);
}

TEST(QuorvelOptions, ConfigErrorsNameTheLine) {
  struct Case {
    std::string text;
    OptionOutcome outcome;
    // The line at fault, without its line ending; empty when every line was applied.
    std::string offending;
  } cases[] = {
      {"RN\n", OptionOutcome::kBadParam, "RN"},  // the letter is the second character: N
      {"/W\n", OptionOutcome::kBadParam, "/W"},
      {"x\n", OptionOutcome::kBadParam, "x"},
      {"/RN\n/H\n/X\n", OptionOutcome::kHelp, "/H"},
      {"*P", OptionOutcome::kApplied, ""},  // any first character
  };
  // The first character of a line is skipped unread, so "RN" is taken as option N and refused,
  // while "*P" works like "/P". "x" has no second character and is refused. In the text of three
  // lines, "/H" stops the reading and is the line reported.
  for (const Case& c : cases) {
    Settings s;
    const OptionsResult r = ApplyConfigText(c.text, s);
    EXPECT_EQ(r.outcome, c.outcome) << c.text;
    EXPECT_EQ(r.offending, c.offending) << c.text;
  }
}

TEST(QuorvelOptions, ConfigLineCutAt255Characters) {
  Settings s;
  // "/W" and 253 blanks, then a digit that lies beyond the kept part.
  const std::string line = "/W7" + std::string(252, ' ') + "9";
  // The line has 3 + 252 + 1 = 256 characters, so the cut at 255 drops just the 9. What remains is
  // a 7 followed by blanks, which is a valid width. If the 9 were read, the value would have
  // blanks between its digits and be refused like "/W 6 5".
  EXPECT_EQ(ApplyConfigText(line, s).outcome, OptionOutcome::kApplied);
  EXPECT_EQ(s.line_width, 7);
}

TEST(QuorvelOptions, ConfigFileFoundInAnyCaseCurrentFolderFirst) {
  TempDir here, program;
  FileSystem& fs = HostFileSystem();
  // The first folder passed is the current one, the second the program's. With no file in either,
  // the result is empty.
  EXPECT_FALSE(FindConfigFile(fs, here.path() + "/", program.path() + "/"));
  WriteFile(program / "Quorvel.Cfg", "/RN\n");
  EXPECT_EQ(FindConfigFile(fs, here.path() + "/", program.path() + "/"), program / "Quorvel.Cfg");
  // The folder has the right name in the place searched first, so the search must pass over it and
  // still reach the program's file.
  wptest::MakeDirectory(here / "QUORVEL.CFG");  // a folder does not count
  EXPECT_EQ(FindConfigFile(fs, here.path() + "/", program.path() + "/"), program / "Quorvel.Cfg");
  // Now both places hold a file and the current folder wins. The folder made above stays beside it
  // and differs only in case, so this step needs a file system that tells case apart.
  WriteFile(here / "quorvel.cfg", "/M\n");
  EXPECT_EQ(FindConfigFile(fs, here.path() + "/", program.path() + "/"), here / "quorvel.cfg");
}

TEST(QuorvelOptions, UsageShowsTheEnterKeyAsGlyphs) {
  const std::string usage = UsageText();
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // usage text begins with the line.
  EXPECT_EQ(usage.rfind("   USAGE: quorvel [FileSpec] .. [FileSpec] [/Option]..[/Option]\n", 0),
            0u);
  EXPECT_NE(usage.find("      One screen forward:      PgD, \u25C4\u2518, [space], or f\n"),
            std::string::npos);
  EXPECT_NE(usage.find("       (esc in search string cancels search,find)\n"), std::string::npos);
}

// ---- input selection ----

TEST(QuorvelInput, FileSpecificationCheck) {
  TempDir dir;
  WriteFile(dir / "a.wpd", "x");
  wptest::MakeDirectory(dir / "sub");
  FileSystem& fs = HostFileSystem();
  const std::string d = dir.path() + "/";
  struct Case {
    std::string spec;
    bool valid;
    std::string mask;
    std::string directory;
  } cases[] = {
      {d + "a.wpd", true, d + "a.wpd", d},
      {"  " + d + "a.wpd ", true, d + "a.wpd", d},
      {dir.path() + "//a.wpd", true, d + "a.wpd", d},
      {d + "sub", true, d + "sub/*.*", d + "sub/"},
      {d + "sub/", true, d + "sub/*.*", d + "sub/"},
      {d + "sub/..", true, d + "sub/../*.*", d + "sub/../"},
      {d + "*.WPD", true, d + "*.WPD", d},
      {d + "nowhere/*.wpd", true, d + "nowhere/*.wpd", d + "nowhere/"},
      {d + "missing.wpd", false, "", ""},
      {d + "nowhere/missing.wpd", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    const CheckedSpec r = CheckFileSpec(fs, c.spec);
    EXPECT_EQ(r.valid, c.valid) << c.spec;
    // For a refused specification only the flag is compared; its mask and directory are not part
    // of the expectation.
    if (!c.valid) continue;
    EXPECT_EQ(r.mask, c.mask) << c.spec;
    EXPECT_EQ(r.directory, c.directory) << c.spec;
  }
}

TEST(QuorvelInput, MatchesAreFilesInNameOrderWithoutFoldersOrHiddenNames) {
  TempDir dir;
  for (const char* name : {"b.wpd", "A.WPD", "c.txt", ".hidden.wpd"}) WriteFile(dir / name, "x");
  wptest::MakeDirectory(dir / "d.wpd");
  FileSystem& fs = HostFileSystem();
  const std::string d = dir.path() + "/";
  // The mask ignores case, so "A.WPD" matches "*.wpd". The folder "d.wpd" and the name starting
  // with a dot also fit the pattern but must be left out.
  EXPECT_EQ(MatchingFiles(fs, CheckFileSpec(fs, d + "*.wpd")),
            (std::vector<std::string>{d + "A.WPD", d + "b.wpd"}));
  // A bare folder is read as "*.*" inside it, which brings in "c.txt" too.
  EXPECT_EQ(MatchingFiles(fs, CheckFileSpec(fs, dir.path())),
            (std::vector<std::string>{d + "A.WPD", d + "b.wpd", d + "c.txt"}));
  EXPECT_EQ(MatchingFiles(fs, CheckFileSpec(fs, d + "c.txt")),
            (std::vector<std::string>{d + "c.txt"}));
  // The specification itself passes the check, so the missing folder shows up only here, as an
  // empty list.
  EXPECT_TRUE(MatchingFiles(fs, CheckFileSpec(fs, d + "nowhere/*.*")).empty());
}

Bytes Signature() {
  return Bytes(std::begin(kSignature), std::end(kSignature));
}

TEST(QuorvelInput, FindsSignaturesAnywhereIncludingAcrossBlocks) {
  // The signature is four bytes long. Block size less 2 splits it in half between two blocks, less
  // 4 makes it end exactly at the edge, and the block size itself makes it start the second block.
  // The last place is several blocks in.
  for (std::size_t at : {std::size_t{0}, std::size_t{5}, kScanBlockSize - 2, kScanBlockSize - 4,
                         kScanBlockSize, 3 * kScanBlockSize + 1}) {
    Bytes stream(at, 'x');
    stream = Concat({stream, Signature(), Bytes(100, 'y')});
    MemoryReader reader(stream);
    // Set to true beforehand, so the search has to clear it itself.
    bool failed = true;
    const auto found = FindNextDocument(reader, 0, failed);
    EXPECT_FALSE(failed);
    ASSERT_TRUE(found.has_value()) << at;
    EXPECT_EQ(*found, at);
    // Starting one byte later must miss the signature, which shows that the second argument is
    // where the search begins.
    EXPECT_FALSE(FindNextDocument(reader, at + 1, failed).has_value()) << at;
  }
}

TEST(QuorvelInput, PipedDriverVisitsEachDocumentOnceInOrder) {
  // Bytes before the first document, three documents, and a visit that
  // reports the next one where it really is, one that does not know
  // (scan on), and one that claims a place past the stream.
  const Bytes doc(15000, 'd');
  const Bytes stream =
      Concat({ToBytes("junk"), Signature(), doc, Signature(), doc, Signature(), doc});
  // Four bytes of "junk" come first, and each document takes 4 + 15000 = 15004 bytes, so the
  // starts are 4, 15008 and 30012.
  const std::uint64_t starts[] = {4, 4 + 15004, 4 + 2 * 15004};
  struct Mode {
    std::string name;
    // Gives the place the visit reports as the next document. The exact answer after the third is
    // 45016, the end of the stream, which ends the run normally. Start plus 4 lies just past the
    // signature, so the driver has to search on through the body. An answer of 0 lies before the
    // current document and must not lead back to it, or the run would not end.
    std::function<std::uint64_t(std::uint64_t)> next;
  } modes[] = {
      {"exact", [](std::uint64_t s) { return s + 15004; }},
      {"scan on", [](std::uint64_t s) { return s + 4; }},
      {"never onwards", [](std::uint64_t) { return std::uint64_t{0}; }},
  };
  for (const Mode& m : modes) {
    MemoryReader reader(stream);
    std::vector<std::uint64_t> seen;
    const PipedResult r = DrivePipedInput(reader, [&](std::uint64_t start) {
      seen.push_back(start);
      return PipedVisit{m.next(start), false};
    });
    EXPECT_EQ(r.status, PipedResult::Status::kDone) << m.name;
    EXPECT_EQ(seen, (std::vector<std::uint64_t>(std::begin(starts), std::end(starts)))) << m.name;
  }
}

TEST(QuorvelInput, PipedStreamWithoutSignatureHasNoDocument) {
  for (const Bytes& stream : {Bytes{}, ToBytes("plain text, no document\n")}) {
    MemoryReader reader(stream);
    // Counts calls, since a stream without a signature must be reported without the callback being
    // run at all.
    int visits = 0;
    const PipedResult r = DrivePipedInput(reader, [&](std::uint64_t) {
      ++visits;
      return PipedVisit{};
    });
    EXPECT_EQ(r.status, PipedResult::Status::kNoDocument);
    EXPECT_EQ(visits, 0);
  }
}

// ---- opening a document ----

// A 6.0 document with the usual header extension and a summary.
wptest::Wp6Builder SummaryDocument6() {
  // The builder is returned and not its bytes, so that callers can also ask it for the offset
  // where the document area begins.
  wptest::Wp6Builder six;
  six.StandardExtension();
  // The packet type 0x12 given here is the one the piped test expects to find in the prepared
  // summary.
  six.Add(0x12, wptest::SummaryRecord(1, "Abstract", wptest::SummaryText("An abstract")));
  six.Document("text");
  return six;
}

TEST(QuorvelDocument, PreparesEachKindOfFile) {
  const wptest::Wp6Builder six = SummaryDocument6();
  const Bytes wp6 = six.Build();

  wptest::Wp6Builder protected6;
  protected6.Password(0x1234).Document("x");
  wptest::Wp6Builder bad_index;
  bad_index.IndexMarker(7).Document("x");
  wptest::Wp5Builder five;
  five.Add(1, wptest::Wp5SummaryStrings({"Jan 1, 1990", "name", "subject", "me", "you", "abs"}))
      .Document("text");
  wptest::Wp5Builder plain5;
  plain5.Document("text");
  wptest::HeaderFields macro;
  // A header with another file type carries the signature yet is not a document, which keeps those
  // two findings apart.
  macro.file_type = 0x16;

  wptest::Wp6Builder cut6;
  // The header places the text at offset 1048576, far beyond the end of this small file. The
  // status is still ready, and only DocumentProblem tells of the damage, so a ready status does
  // not mean there is nothing to report.
  cut6.DocumentAreaOverride(1u << 20).Document("x");

  // `problem`: the line the user is told, for the file "f".
  struct Case {
    std::string name;
    Bytes bytes;
    DocumentStatus status;
    // Expected false for the protected file even though the 6.0 builder made it, so the flag says
    // nothing about the format until the status has been looked at.
    bool wp6;
    bool summary6;
    bool summary5;
    std::string problem;
  } cases[] = {
      {"6.0 with summary", wp6, DocumentStatus::kReady, true, true, false, ""},
      {"6.0 protected", protected6.Build(), DocumentStatus::kPasswordProtected, false, false, false,
       "f is password protected"},
      {"6.0 bad index", bad_index.Build(), DocumentStatus::kNoIndex, true, false, false,
       "f: damaged document, its packet index cannot be read"},
      {"6.0 text past the end", cut6.Build(), DocumentStatus::kReady, true, false, false,
       "f: damaged document, the file ends before its text begins"},
      {"5.1 with summary", five.Build(), DocumentStatus::kReady, false, false, true, ""},
      {"5.1 plain", plain5.Build(), DocumentStatus::kReady, false, false, false, ""},
      {"not a document", wptest::MakeHeader(macro), DocumentStatus::kNotDocument, false, false,
       false, "f is not a WP Document file"},
      {"short", Bytes(wp6.begin(), wp6.begin() + 15), DocumentStatus::kNotDocument, false, false,
       false, "f is not a WP Document file"},
      {"text file", ToBytes("Dear Sir,\nthank you.\n"), DocumentStatus::kNotDocument, false, false,
       false, "f is not a WP Document file"},
  };
  for (const Case& c : cases) {
    MemoryReader reader(c.bytes);
    const PreparedDocument doc = PrepareDocument(reader, c.bytes.size());
    EXPECT_EQ(doc.status, c.status) << c.name;
    EXPECT_EQ(doc.wp6, c.wp6) << c.name;
    EXPECT_EQ(doc.summary6.has_value(), c.summary6) << c.name;
    EXPECT_EQ(doc.summary5.has_value(), c.summary5) << c.name;
    // Only the text file lacks the signature that marks a WordPerfect file.
    EXPECT_EQ(doc.wp_signature, c.name != "text file") << c.name;
    EXPECT_EQ(DocumentProblem(doc, "f", false), c.problem) << c.name;
  }
  // The offset is compared with the builder's own figure, not a fixed number, so a change to the
  // sample document does not break the check.
  MemoryReader reader(wp6);
  EXPECT_EQ(PrepareDocument(reader, wp6.size()).text_start, six.DocumentAreaOffset());
}

TEST(QuorvelDocument, PipedDocumentOffsetsCountFromItsFirstByte) {
  const wptest::Wp6Builder six = SummaryDocument6();
  const Bytes doc = six.Build();
  const Bytes stream = Concat({ToBytes("leading bytes"), doc});
  MemoryReader inner(stream);
  // "leading bytes" is 13 characters long, so offset 0 of this reader is the first byte of the
  // document. The text start must then equal the builder's offset without 13 added.
  ShiftedReader reader(inner, 13);
  const PreparedDocument prepared = PrepareDocument(reader, doc.size());
  ASSERT_EQ(prepared.status, DocumentStatus::kReady);
  ASSERT_TRUE(prepared.summary6.has_value());
  EXPECT_EQ(prepared.text_start, six.DocumentAreaOffset());
  EXPECT_EQ(prepared.summary6->type, 0x12);
}

TEST(QuorvelDocument, PositionedReaderGivesTheFileBytesForAnyReadOrder) {
  TempDir dir;
  const Bytes bytes = wptest::Pattern(20000, 7, 13);
  WriteFile(dir / "f", bytes);
  File file;
  ASSERT_TRUE(OpenForReading(dir / "f", file));
  // One reader serves the whole list below, so each read meets whatever the earlier ones left
  // behind. It works through the descriptor, so the file must stay open meanwhile.
  PositionedReader reader(file.fd());
  // Small reads inside and across the kept block, a large read, the same
  // packet twice, reads reaching and starting past the end.
  const struct {
    std::uint64_t offset;
    std::size_t size;
  } reads[] = {{0, 16},     {16, 100},  {4000, 200},  {100, 50},  {10, 5000},
               {4090, 10},  {4090, 10}, {19990, 30},  {19995, 3}, {20000, 4},
               {25000, 10}, {0, 4096},  {15000, 4097}};
  for (const auto& r : reads) {
    // Seeking past the end has to succeed too; for offset 25000 it is the read that then returns
    // 0.
    ASSERT_TRUE(reader.Seek(r.offset));
    Bytes got(r.size);
    const std::ptrdiff_t n = reader.Read(got);
    // The offset is tested first because the subtraction is unsigned and would wrap for 25000. A
    // read of 30 at 19990 is cut to 10, and one at 20000 gives 0.
    const std::size_t want =
        r.offset >= bytes.size() ? 0 : std::min<std::size_t>(r.size, bytes.size() - r.offset);
    ASSERT_EQ(n, static_cast<std::ptrdiff_t>(want)) << r.offset << "+" << r.size;
    // Drops the part of the buffer that a short read did not fill, so that sizes and contents can
    // be compared together.
    got.resize(want);
    // The limit of 20000 keeps the iterators inside the data for offsets past the end. It is the
    // pattern's length and must change with it.
    EXPECT_EQ(
        got,
        Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(r.offset, std::uint64_t{20000})),
              bytes.begin() +
                  static_cast<std::ptrdiff_t>(std::min(r.offset, std::uint64_t{20000}) + want)))
        << r.offset << "+" << r.size;
    // A read goes on where the last one stopped.
    if (want == r.size && r.offset + r.size + 8 <= bytes.size()) {
      // Reached only after a full read with eight more bytes left in the file. No seek is made in
      // between, so the first byte must be the one right after the previous read.
      Bytes next(8);
      ASSERT_EQ(reader.Read(next), 8);
      EXPECT_EQ(next[0], bytes[r.offset + r.size]);
    }
  }
}

// ---- printing ----

std::string Row(std::u32string_view cells) {
  std::string out;
  AppendRow(out, std::span(cells.data(), cells.size()));
  return out;
}

TEST(QuorvelPrinter, RowsLoseTrailingBlanksAndNeverCarryControls) {
  EXPECT_EQ(Row(U"abc   "), "abc");
  // The length is given because the text contains zeros, and without it the string would end at
  // the first. A zero cell prints as a blank inside the row and is dropped at its end.
  EXPECT_EQ(Row(std::u32string(U"a\0b\0\0", 5)), "a b");
  EXPECT_EQ(Row(U"\u2500x\u00e9"), "\u2500x\u00e9");
  // The escape character becomes an arrow, so a terminal shows the sequence as text and does not
  // obey it.
  EXPECT_EQ(Row(U"\x1b[2J"), "\u2190[2J");
  EXPECT_EQ(Row(U"\x7f\x9b"), "\u2302\uFFFD");
  EXPECT_EQ(Row(U"     "), "");
}

TEST(QuorvelPrinter, PagesFlowWithoutSeamsAndHardPagesAreFormFeeds) {
  using Page = std::vector<std::u32string>;
  // Within this test the name hides the File class used with the positioned reader above.
  struct File {
    std::string heading;
    std::vector<Page> pages;
    // The row may equal the page's row count, meaning a break after the last row: {1, 2} is the
    // end of a page with rows 0 and 1.
    std::vector<std::pair<std::size_t, std::size_t>> breaks;  // page, before row
  };
  const struct {
    const char* name;
    std::vector<File> files;
    std::string out;
  } cases[] = {
      // Empty rows between text are kept across the page seam, but none
      // is added there; leading empty rows are text, trailing ones are not.
      {"seam",
       {{"", {{U"", U"first  ", U""}, {U"", U"second"}, {U"  x", U"", U""}}, {}}},
       "\nfirst\n\n\nsecond\n  x\n"},
      // A break within a page, before the first row of a page and after
      // its last row; the empty rows just before a form feed are dropped.
      {"breaks",
       {{"", {{U"one", U"", U"two"}, {U"three", U""}}, {{0, 2}, {1, 0}, {1, 2}}}},
       "one\n\f\ntwo\n\f\nthree\n\f\n"},
      {"headings",
       {{"a.wpd", {{U"alpha", U""}}, {}}, {"b.wpd", {{U"", U""}}, {}}, {"c", {{U"gamma"}}, {}}},
       "==> a.wpd <==\n\nalpha\n\n==> b.wpd <==\n\n\n==> c <==\n\ngamma\n"},
  };
  for (const auto& c : cases) {
    // Nothing is meant to reach a descriptor; the text is read from the sink's buffer.
    OutputSink sink(-1);
    // One printer handles the files of a case in turn, because a heading after the first is set
    // off by an empty line. An empty heading prints no heading line.
    PagePrinter printer(sink);
    for (const File& file : c.files) {
      printer.BeginFile(file.heading);
      for (std::size_t p = 0; p < file.pages.size(); ++p) {
        const Page& page = file.pages[p];
        // Empty rows are held back until text follows. In "seam" one from the end of the first
        // page and one from the start of the second come out before "second", while the two after
        // "x" are dropped. The break callback is also asked about the row just past the end, where
        // the cell callback has nothing to give.
        printer.PrintRows(
            page.size(),
            [&](std::size_t r) {
              return std::span<const char32_t>(page[r].data(), page[r].size());
            },
            [&](std::size_t r) {
              return std::find(file.breaks.begin(), file.breaks.end(), std::pair(p, r)) !=
                     file.breaks.end();
            });
      }
      printer.EndFile();
    }
    EXPECT_EQ(sink.buffer(), c.out) << c.name;
    // Emptied so that no output is still pending for descriptor -1 when the sink goes away.
    sink.buffer().clear();
  }
}

// Feeds the text in pieces of the given size, which must be above zero or the loop would not
// advance. Small pieces split CR LF pairs and UTF-8 sequences between calls, so the copier has to
// carry them over.
std::string Copy(const std::string& in, std::size_t piece) {
  PlainTextCopier copier;
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += piece) {
    const std::string part = in.substr(i, piece);
    copier.Feed(ByteSpan(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()), out);
  }
  // Settles what was still waiting for more bytes, such as a lone CR or a cut sequence at the end,
  // and closes an unfinished last line. Empty input stays empty.
  copier.Finish(out);
  return out;
}

TEST(QuorvelPrinter, PlainCopyKeepsTextAndShowsControlsAsGlyphs) {
  const struct {
    // CR LF becomes LF, but a CR alone is shown as a glyph. Valid UTF-8 is kept; bytes that do not
    // form it are read as code page 437, so 0x82 gives an accented e. The overlong form and the
    // encoded control C2 9B are also shown byte by byte, two glyphs each.
    std::string in;
    std::string out;
  } cases[] = {
      {"line one\n\tline two\n", "line one\n\tline two\n"},
      {"dos\r\nlines\r\n", "dos\nlines\n"},
      {"no end", "no end\n"},
      {"", ""},
      {"bell\x07 esc\x1b[31m cr\r", "bell\u2022 esc\u2190[31m cr\u266A\n"},
      {"utf-8: caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\n",
       "utf-8: caf\u00e9 \u20ac \U0001F600\n"},
      {"cp437: \x82t\x82 \xb3\xc4\n", "cp437: \u00e9t\u00e9 \u2502\u2500\n"},
      {"c1 control: \xc2\x9b\n", "c1 control: \u252c\u00a2\n"},
      {"cut \xe2\x82", "cut \u0393\u00e9\n"},
      {"overlong \xc0\xaf\n", "overlong \u2514\u00bb\n"},
      {"\x7f\x0c", "\u2302\u2640\n"},
  };
  for (const auto& c : cases) {
    // 1000 is longer than any input here, so it feeds the text in one piece, and the smaller sizes
    // must give the same result.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
      EXPECT_EQ(Copy(c.in, piece), c.out) << c.in << " in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace wp::quorvel
