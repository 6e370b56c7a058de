#include "runtime/rewrite.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tests/support/file_checks.h"
#include "tests/support/run_program.h"

namespace {

using wptest::TempDir;

std::string CurrentDirectory() {
  char here[4096];
  return ::getcwd(here, sizeof here) != nullptr ? here : "";
}

TEST(RewriteCommandLine, InputOutputAndBackupModeTable) {
  const std::string here = CurrentDirectory();
  struct Case {
    std::vector<std::string> args;
    std::string input_spec;
    bool wildcard;
    std::string output;  // empty: none
    bool backup_mode, keep_backup, archive, tree;
  };
  const Case cases[] = {
      {{"a.wpd"}, here + "/a.wpd", false, "", true, true, false, false},
      {{"a.wpd", "b.wpd"}, here + "/a.wpd", false, "b.wpd", false, true, false, false},
      {{"/d/x/../a.wpd", "b.wpd", "-KAE"}, "/d/a.wpd", false, "b.wpd", false, false, true, true},
      {{"/d/./a.wpd", "-K"}, "/d/a.wpd", false, "", true, false, false, false},
      {{"/d/a.wpd", "/k", "/e"}, "/d/a.wpd", false, "", true, false, false, true},
      {{"/d/a.wpd", "/tmp/b.wpd", "/A"}, "/d/a.wpd", false, "/tmp/b.wpd", false, true, true, false},
      {{"*.wpd", "b.wpd"}, here + "/*.wpd", true, "b.wpd", true, true, false, false},
      {{"/d/a?.wpd", "b.wpd", "-k"}, "/d/a?.wpd", true, "b.wpd", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
    const auto line = wp::ParseRewriteCommandLine(c.args, "KTAE", 'F');
    ASSERT_TRUE(line.ok()) << line.failure().message;
    EXPECT_EQ(line->settings.input_spec, c.input_spec);
    EXPECT_EQ(line->settings.wildcard, c.wildcard);
    EXPECT_EQ(line->settings.output_name, c.output);
    EXPECT_EQ(line->settings.backup_mode, c.backup_mode);
    EXPECT_EQ(line->settings.keep_backup, c.keep_backup);
    EXPECT_EQ(line->settings.archive_only, c.archive);
    EXPECT_EQ(line->settings.tree, c.tree);
  }
}

TEST(RewriteCommandLine, BadOptionFailsTheRun) {
  const std::vector<std::string> args = {"a.wpd", "b.wpd", "-KZ"};
  const auto line = wp::ParseRewriteCommandLine(args, "KTAE", 'F');
  ASSERT_FALSE(line.ok());
  EXPECT_EQ(line.failure().message, "Command Line Error: -KZ");
  EXPECT_EQ(line.failure().exit_status, 1);
}

TEST(Rewrite, FileExistsAndBackupNames) {
  TempDir dir;
  wptest::WriteFile(dir / "R.WPD", std::string("x"));
  wptest::MakeDirectory(dir / "R.M01");
  wptest::WriteFile(dir / "R.M02", std::string("x"));
  auto& fs = wp::HostFileSystem();
  EXPECT_TRUE(wp::FileExists(fs, dir / "R.WPD"));
  EXPECT_FALSE(wp::FileExists(fs, dir / "R.M01"));
  EXPECT_FALSE(wp::FileExists(fs, dir / "none"));
  EXPECT_FALSE(wp::FileExists(fs, ""));
  EXPECT_EQ(wp::FindBackupName(fs, dir / "R.WPD", 'F'), dir / "R.F01");
  EXPECT_EQ(wp::FindBackupName(fs, dir / "R.WPD", 'M'), dir / "R.M01");
  wptest::WriteFile(dir / "R.M01x", std::string("x"));
  EXPECT_EQ(wp::FindBackupName(fs, dir / "R.tar.gz", 'M'), dir / "R.M01");
  EXPECT_EQ(wp::FindBackupName(fs, dir / "NOEXT", 'F'), dir / "NOEXT.F01");
}

// A tool whose write step copies the input and then fails as a full disk
// or a refused read would: the run ends, and nothing may have changed.
class FailingTool : public wp::RewriteTool {
 public:
  explicit FailingTool(wp::CopyStatus fail_with) : fail_with_(fail_with) {}
  wp::Result<bool> Check(const std::string&, wp::File&) override { return true; }
  wp::Result<bool> Plan(const std::string&, wp::File&) override { return true; }
  wp::CopyStatus Write(wp::ByteReader& in, wp::ByteWriter& out,
                       std::span<std::uint8_t> buffer) override {
    const wp::CopyStatus copied = wp::CopyRange(in, out, 0, 100, buffer);
    if (copied != wp::CopyStatus::kOk && copied != wp::CopyStatus::kShortInput) return copied;
    return fail_with_;
  }
  bool DocumentAreaWanted() const override { return false; }
  std::uint32_t InputDocumentAreaOffset() const override { return 0; }
  void Reset() override {}

 private:
  wp::CopyStatus fail_with_;
};

TEST(Rewrite, DamageFoundInTheWriteStepLeavesTheInputAndNoTemporaryFile) {
  struct Case {
    wp::CopyStatus status;
    bool backup_mode, keep_backup;
    std::string line;
  };
  const Case cases[] = {
      {wp::CopyStatus::kShortInput, true, true, ": damaged file, its packets run past its end\n"},
      {wp::CopyStatus::kBadPacket, true, false,
       ": damaged file, its index gives impossible packet sizes\n"},
      {wp::CopyStatus::kShortInput, false, true, ": damaged file, its packets run past its end\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string text = "the document, which must survive";
    wptest::WriteFile(dir / "doc.wpd", text);
    wp::RewriteSettings settings;
    settings.backup_mode = c.backup_mode;
    settings.keep_backup = c.keep_backup;
    if (!c.backup_mode) settings.output_name = dir / "new.wpd";
    FailingTool tool(c.status);
    wptest::StdoutCapture out;
    const auto rewritten = wp::RewriteFile(wp::HostFileSystem(), settings, tool, dir / "doc.wpd");
    ASSERT_TRUE(rewritten.ok());
    EXPECT_FALSE(*rewritten);
    EXPECT_EQ(out.Text(), dir / "doc.wpd" + c.line);
    EXPECT_EQ(wptest::ReadText(dir / "doc.wpd"), text);
    EXPECT_EQ(wptest::ListNames(dir.path()), std::vector<std::string>{"doc.wpd"});
  }
}

TEST(Rewrite, InputThatCannotBeOpenedGetsItsLine) {
  // A directory is never opened as a file.
  TempDir dir;
  wptest::MakeDirectory(dir / "folder.wpd");
  wp::RewriteSettings settings;
  settings.backup_mode = false;
  settings.output_name = dir / "out.wpd";
  FailingTool tool(wp::CopyStatus::kOk);
  wptest::StdoutCapture out;
  const auto well = wp::RewriteFile(wp::HostFileSystem(), settings, tool, dir / "folder.wpd");
  EXPECT_EQ(out.Text(), "Cannot fine or process " + dir / "folder.wpd" + "\n");
  ASSERT_TRUE(well.ok());
  EXPECT_FALSE(*well);
  EXPECT_EQ(wptest::ListNames(dir.path()), std::vector<std::string>{"folder.wpd"});
}

}  // namespace
