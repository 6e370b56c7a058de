#include "tests/support/corpus_manifest.h"

#include <fstream>
#include <sstream>

#include "tests/support/run_program.h"

namespace wptest {

std::vector<std::vector<std::string>> ReadCorpusManifest() {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(CorpusDirectory() + "/../MANIFEST.tsv");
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

}  // namespace wptest
