// veltrak over the real WordPerfect files of the shared corpus: 6.0
// documents come out with the same length and the same bytes but for
// footnote references turned into endnote references (and the offsets of
// empty index entries), and libwpd's wpd2text reads the result as it reads
// the original; every other file is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/bytes.h"
#include "tests/support/corpus.h"
#include "tests/support/run_program.h"
#include "tests/support/text_codes.h"

namespace {

using wp::Bytes;

struct CorpusFile {
  std::string name;
  bool wp6_document = false;
};

std::vector<CorpusFile> ReadManifest() {
  std::vector<CorpusFile> files;
  for (const std::vector<std::string>& fields : wptest::ReadCorpusManifest()) {
    if (fields.size() < 10) continue;
    CorpusFile file{fields[0]};
    file.wp6_document =
        fields[5] == "1" && fields[6] == "10" && fields[7] == "2" && fields[9] == "no";
    files.push_back(file);
  }
  return files;
}

constexpr std::uint8_t kFootToEnd[18] = {0, 1,  2,  3,  4,  5,  6,  7,  8,
                                         9, 10, 11, 12, 13, 16, 17, 16, 17};

// The input with type-8 packets and the document area swapped, the
// offsets of empty entries taken from `output` (they receive the running
// offset, which need not be what the input held). Nothing when the packets
// do not lie contiguously behind the index.
std::optional<Bytes> Expected(const Bytes& input, const Bytes& output) {
  const std::uint32_t text = wp::GetLe32(input, 4);
  const std::uint16_t stored = wp::GetLe16(input, 14);
  const std::size_t index = stored >= 16 ? stored : 16;
  const std::size_t count = wp::GetLe16(input, index + 2);
  std::size_t running = index + 14 * count;
  Bytes expected = input;
  for (std::size_t k = 1; k < count; ++k) {
    const std::size_t entry = index + 14 * k;
    const std::uint8_t type = input[entry + 1];
    const auto size = static_cast<std::int32_t>(wp::GetLe32(input, entry + 6));
    const std::uint32_t offset = wp::GetLe32(input, entry + 10);
    if (size <= 0) {
      std::copy_n(output.begin() + entry + 10, 4, expected.begin() + entry + 10);
      continue;
    }
    if (offset != running) return std::nullopt;
    running += size;
    if (type == 8) {
      const Bytes swapped = wptest::SwapReferencesWhole(
          Bytes(input.begin() + offset, input.begin() + offset + size), kFootToEnd);
      std::copy(swapped.begin(), swapped.end(), expected.begin() + offset);
    }
  }
  if (running != text) return std::nullopt;
  const Bytes swapped =
      wptest::SwapReferencesWhole(Bytes(input.begin() + text, input.end()), kFootToEnd);
  std::copy(swapped.begin(), swapped.end(), expected.begin() + text);
  return expected;
}

// Text that wpd2text makes of a file, or nothing when it fails.
std::optional<std::string> Wpd2Text(const std::string& path, const std::string& scratch) {
  const std::string command = "wpd2text '" + path + "' > '" + scratch + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return wptest::ReadText(scratch);
}

TEST(VeltrakCorpusTest, FootnoteToEndnoteOnEveryCorpusFile) {
  WPTEST_NEEDS_CORPUS(wptest::CorpusManifestPath());
  const std::vector<CorpusFile> files = ReadManifest();
  ASSERT_GT(files.size(), 20u);
  const bool have_wpd2text = std::system("wpd2text --help > /dev/null 2>&1") != 127 * 256;
  int documents = 0;
  int read_by_peer = 0;
  for (const CorpusFile& file : files) {
    SCOPED_TRACE(file.name);
    wptest::TempDir dir;
    const std::string in = wptest::CorpusPath(file.name);
    const std::string out = dir / "out.wpd";
    const auto r = wptest::RunProgram("veltrak", {in, out, "-FE"});
    if (!file.wp6_document) {
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_EQ(r.console, "Problem with " + in + "\n");
      continue;
    }
    ++documents;
    ASSERT_EQ(r.exit_status, 0) << r.console;
    EXPECT_EQ(r.console, "DONE\n");
    const Bytes input = wptest::ReadFile(in);
    const Bytes output = wptest::ReadFile(out);
    ASSERT_EQ(output.size(), input.size());
    const auto expected = Expected(input, output);
    ASSERT_TRUE(expected.has_value()) << "packets not contiguous";
    EXPECT_TRUE(*expected == output);
    if (!have_wpd2text) continue;
    const auto original_text = Wpd2Text(in, dir / "a.txt");
    if (!original_text) continue;
    const auto swapped_text = Wpd2Text(out, dir / "b.txt");
    ASSERT_TRUE(swapped_text.has_value()) << "wpd2text cannot read the output";
    EXPECT_EQ(*swapped_text, *original_text);
    ++read_by_peer;
  }
  EXPECT_GE(documents, 20);
  if (have_wpd2text) {
    EXPECT_GE(read_by_peer, 10);
  }
  std::printf("6.0 documents: %d, read by wpd2text before and after: %d\n", documents,
              read_by_peer);
}

}  // namespace
