// The manifest of the shared corpus of real WordPerfect files: one row per
// file, tab-separated columns: file, source repo, path, commit, size,
// product type, file type, major, minor, encrypted, doc-area offset, notes.
#pragma once

#include <string>
#include <vector>

namespace wptest {

// The rows after the column names, each split at its tabs; empty when the
// manifest cannot be read.
std::vector<std::vector<std::string>> ReadCorpusManifest();

}  // namespace wptest
