// tolpan and dremlock on every WordPerfect 6.0 document of the shared corpus
// of real files. The index is read here with code of the test's own, and
// libwpd's wpd2text serves as an independent reader of the text.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "formats/bytes.h"
#include "tests/support/corpus.h"
#include "tests/support/run_program.h"

namespace {

using wp::Bytes;
using wp::GetLe16;
using wp::GetLe32;

// Runs the two built programs on copies of the corpus documents and compares each output with its
// input, piece by piece. Parse turns the index into entries, DataOf cuts out the bytes an entry
// points to, and Tail gives everything from the document area on. Offsets may differ between input
// and output, so the tests compare the bytes found through them and never the offsets themselves.
struct Entry {
  std::uint8_t flags, type;
  std::uint16_t aux1, aux2;
  std::int32_t size;
  std::uint32_t offset;
};

struct Parsed {
  std::uint32_t document_area = 0;
  std::vector<Entry> entries;
};

// The size test comes first because it guards the byte reads after it, and also the read of bytes
// 14 and 15 that Parse makes on the same documents.
bool Is6Document(const Bytes& b) {
  return b.size() >= 16 && b[0] == 0xFF && b[1] == 'W' && b[2] == 'P' && b[3] == 'C' && b[8] == 1 &&
         b[9] == 10 && b[10] == 2 && GetLe16(b, 12) == 0;
}

Parsed Parse(const Bytes& b) {
  Parsed p;
  p.document_area = GetLe32(b, 4);
  // Bytes 14 and 15 give the position of the index; a value below 16 would lie inside the header,
  // so it means 16. The output of dremlock stores 0 there and is read this way.
  std::size_t at = GetLe16(b, 14) >= 16 ? GetLe16(b, 14) : 16;
  EXPECT_LE(at + 14, b.size());
  // EXPECT_LE only records a failure and goes on, so this return is what prevents reads past the
  // end.
  if (at + 14 > b.size()) return p;
  EXPECT_EQ(b[at], 2);
  const std::size_t count = GetLe16(b, at + 2);
  // The count includes the index's own first slot, so entries start at 1. With the index at 16 and
  // a count of 3, they lie at 30 and 44, and the file needs 58 bytes to hold both.
  for (std::size_t k = 1; k < count && at + 14 * (k + 1) <= b.size(); ++k) {
    const std::size_t e = at + 14 * k;
    p.entries.push_back({b[e], b[e + 1], GetLe16(b, e + 2), GetLe16(b, e + 4),
                         static_cast<std::int32_t>(GetLe32(b, e + 6)), GetLe32(b, e + 10)});
  }
  return p;
}

Bytes DataOf(const Bytes& b, const Entry& e) {
  // The size is signed; zero or negative means no data.
  if (e.size <= 0 || e.offset > b.size()) return {};
  // Data running past the end is cut there: offset 100 and size 50 in a file of 120 bytes give 20
  // bytes.
  const std::size_t end = std::min<std::size_t>(b.size(), e.offset + std::size_t(e.size));
  return Bytes(b.begin() + e.offset, b.begin() + static_cast<std::ptrdiff_t>(end));
}

Bytes Tail(const Bytes& b, std::uint32_t from) {
  if (from >= b.size()) return {};
  return Bytes(b.begin() + from, b.end());
}

bool HaveWpd2Text() {
  return std::filesystem::exists("/usr/bin/wpd2text");
}

// wpd2text's standard output and whether it succeeded.
std::pair<std::string, int> Wpd2Text(const std::string& path) {
  const std::string command = "/usr/bin/wpd2text '" + path + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  if (pipe == nullptr) return {out, -1};
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // This is the raw wait status, not an exit code; the caller only compares two of them.
  return {out, ::pclose(pipe)};
}

std::vector<std::string> CorpusDocuments() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(wptest::CorpusDirectory())) {
    if (Is6Document(wptest::ReadFile(entry.path().string()))) {
      names.push_back(entry.path().filename().string());
    }
  }
  // Directory order is unspecified; sorting gives the same order on every run.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RewriteCorpus, TolpanKeepsEveryEntryThePacketsAndTheText) {
  WPTEST_NEEDS_CORPUS();
  const std::vector<std::string> names = CorpusDocuments();
  // An empty or thin corpus would let the loop below pass without checking much.
  ASSERT_GE(names.size(), 20u);
  // Entry types that tolpan must blank: the slot stays, with its flags and aux values, but its
  // type and size become 0.
  const std::set<int> printer = {0, 32, 33, 34, 35, 41};
  wptest::TempDir dir;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Bytes in = wptest::ReadFile(wptest::CorpusPath(name));
    // The corpus is read-only, and read-only files are never rewritten.
    wptest::WriteFile(dir / ("in-" + name), in);
    const auto result = wptest::RunProgram("tolpan", {dir / ("in-" + name), dir / name});
    ASSERT_EQ(result.exit_status, 0) << result.console;
    const Bytes out = wptest::ReadFile(dir / name);
    const Parsed pi = Parse(in), po = Parse(out);
    ASSERT_EQ(po.entries.size(), pi.entries.size());
    for (std::size_t k = 0; k < pi.entries.size(); ++k) {
      // Parse leaves out slot 0, so k + 1 is the slot number in the file.
      SCOPED_TRACE(k + 1);
      const Entry& a = pi.entries[k];
      const Entry& b = po.entries[k];
      EXPECT_EQ(b.flags, a.flags);
      EXPECT_EQ(b.aux1, a.aux1);
      EXPECT_EQ(b.aux2, a.aux2);
      if (printer.count(a.type)) {
        EXPECT_EQ(b.type, 0);
        EXPECT_EQ(b.size, 0);
      } else {
        EXPECT_EQ(b.type, a.type);
        EXPECT_EQ(b.size, a.size);
        EXPECT_EQ(DataOf(out, b), DataOf(in, a));
      }
    }
    EXPECT_EQ(Tail(out, po.document_area), Tail(in, pi.document_area));
    if (HaveWpd2Text()) {
      const auto text_in = Wpd2Text(wptest::CorpusPath(name));
      const auto text_out = Wpd2Text(dir / name);
      // Compared with the result for the input, not with 0: a document that wpd2text cannot read
      // must fail the same way afterwards.
      EXPECT_EQ(text_out.second, text_in.second);
      EXPECT_EQ(text_out.first, text_in.first);
    }
  }
  // The skip comes last, so the checks on entries and document area have already run for every
  // document.
  if (!HaveWpd2Text()) GTEST_SKIP() << "wpd2text (libwpd-tools) is not installed";
}

TEST(RewriteCorpus, DremlockKeepsRunPacketsSummaryAndSource) {
  WPTEST_NEEDS_CORPUS();
  wptest::TempDir dir;
  int macros = 0;
  for (const std::string& name : CorpusDocuments()) {
    const Bytes in = wptest::ReadFile(wptest::CorpusPath(name));
    const Parsed pi = Parse(in);
    std::vector<Entry> kept;
    for (const Entry& e : pi.entries) {
      if (e.type == 10 || e.type == 18 || e.type == 19 || e.type == 20) kept.push_back(e);
    }
    // Only a type 10 entry makes a document a macro; for the rest, dremlock must exit with 0 and
    // write no output.
    const bool macro =
        std::any_of(kept.begin(), kept.end(), [](const Entry& e) { return e.type == 10; });
    SCOPED_TRACE(name);
    wptest::WriteFile(dir / ("in-" + name), in);
    const auto result = wptest::RunProgram("dremlock", {dir / ("in-" + name), dir / name, "-S"});
    ASSERT_EQ(result.exit_status, 0) << result.console;
    if (!macro) {
      EXPECT_FALSE(std::filesystem::exists(dir / name));
      continue;
    }
    ++macros;
    const Bytes out = wptest::ReadFile(dir / name);
    const Parsed po = Parse(out);
    EXPECT_EQ(GetLe16(out, 14), 0);
    // Kept entries must follow in their old order with nothing between them, since they are
    // compared by position.
    ASSERT_EQ(po.entries.size(), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
      EXPECT_EQ(po.entries[k].type, kept[k].type);
      EXPECT_EQ(DataOf(out, po.entries[k]), DataOf(in, kept[k]));
    }
    EXPECT_EQ(Tail(out, po.document_area), Tail(in, pi.document_area));
  }
  // Documents without a macro leave the loop early, so this makes sure the comparisons ran at
  // least 5 times.
  EXPECT_GE(macros, 5);
}

}  // namespace
