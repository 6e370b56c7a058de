// quorvel: shows WordPerfect 5.x and 6.0 documents as plain text.
#include <string>
#include <vector>

#include "runtime/file_system.h"
#include "runtime/interrupt.h"
#include "viewer/shell/quorvel.h"

int main(int argc, char** argv) {
  wp::IgnoreFileSizeSignal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return wp::quorvel::Run(wp::HostFileSystem(), args);
}
