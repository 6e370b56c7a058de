// The corpus of real WordPerfect files that some tests read: its folder
// (the environment variable WPUTILS_CORPUS, else the one the build was
// configured with) and its manifest, MANIFEST.tsv beside the folder, with
// one row per file, tab-separated columns: file, source repo, path, commit,
// size, product type, file type, major, minor, encrypted, doc-area offset,
// notes.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace wptest {

std::string CorpusDirectory();
// A file of the corpus.
std::string CorpusPath(const std::string& name);
std::string CorpusManifestPath();

// The rows after the column names, each split at its tabs; empty when the
// manifest cannot be read.
std::vector<std::vector<std::string>> ReadCorpusManifest();

// Empty when the corpus folder and the `needed` paths (absolute, or
// relative to the folder) are there; otherwise a line naming what is
// missing and where it was looked for.
std::string MissingCorpus(std::initializer_list<std::string> needed = {});
// True when the environment variable WPUTILS_REQUIRE_CORPUS is set (CI):
// a missing corpus is then a failure, not a skip.
bool CorpusRequired();

}  // namespace wptest

// Opens a test that reads the corpus: skips it, with the reason, when the
// corpus or one of the named paths is missing (fails it instead when the
// corpus is required).
#define WPTEST_NEEDS_CORPUS(...)                                               \
  do {                                                                         \
    const std::string wptest_missing = ::wptest::MissingCorpus({__VA_ARGS__}); \
    if (!wptest_missing.empty()) {                                             \
      if (::wptest::CorpusRequired()) FAIL() << wptest_missing;                \
      GTEST_SKIP() << wptest_missing;                                          \
    }                                                                          \
  } while (0)
