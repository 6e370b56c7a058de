#include "tests/support/corpus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace wptest {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string CorpusDirectory() {
  const char* chosen = std::getenv("WPUTILS_CORPUS");
  return chosen != nullptr && *chosen != '\0' ? chosen : WPUTILS_CORPUS_DIR;
}

std::string CorpusPath(const std::string& name) {
  return CorpusDirectory() + "/" + name;
}

std::string CorpusManifestPath() {
  return CorpusDirectory() + "/../MANIFEST.tsv";
}

std::vector<std::vector<std::string>> ReadCorpusManifest() {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(CorpusManifestPath());
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::vector<std::string> columns;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, '\t');) columns.push_back(f);
    rows.push_back(std::move(columns));
  }
  return rows;
}

std::string MissingCorpus(std::initializer_list<std::string> needed) {
  const std::string directory = CorpusDirectory();
  struct stat st {};
  if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return "no corpus of real WordPerfect files in " + directory +
           " (set WPUTILS_CORPUS to a folder that holds one)";
  }
  for (const std::string& path : needed) {
    const std::string full = !path.empty() && path[0] == '/' ? path : directory + "/" + path;
    if (!Exists(full)) return "the corpus in " + directory + " lacks " + full;
  }
  return {};
}

bool CorpusRequired() {
  const char* required = std::getenv("WPUTILS_REQUIRE_CORPUS");
  return required != nullptr && *required != '\0';
}

}  // namespace wptest
