// Writes a tree of small files for demonstrations and timings: every fifth
// file starts with a WordPerfect 6.0 or 5.x header, the others are plain text.
//
//   make_sample_tree DIR [FILES] [FILES_PER_DIRECTORY]
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::string WpFile(std::uint32_t prefix, std::size_t size, bool wp6) {
  std::string b = {'\xFF', 'W', 'P', 'C'};
  for (int i = 0; i < 4; ++i) b += static_cast<char>((prefix >> (8 * i)) & 0xFF);
  b += '\x01';                 // product: WordPerfect
  b += '\x0A';                 // file type: document
  b += wp6 ? '\x02' : '\x00';  // major version
  b += '\x00';
  b += std::string(4, '\0');  // no password, index at 16
  b.resize(size, 'x');
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_sample_tree DIR [FILES] [FILES_PER_DIRECTORY]\n");
    return 2;
  }
  const std::string root = argv[1];
  const long files = argc > 2 ? std::atol(argv[2]) : 12;
  const long per_dir = argc > 3 ? std::max(1L, std::atol(argv[3])) : 4;
  ::mkdir(root.c_str(), 0755);
  std::string dir = root;
  for (long i = 0; i < files; ++i) {
    if (i % per_dir == 0 && i > 0) {
      // Each new directory goes one level deeper every third time, so that
      // the tree has both siblings and depth.
      dir = (i / per_dir) % 3 == 0 ? root + "/part" + std::to_string(i / per_dir)
                                   : dir + "/sub" + std::to_string(i / per_dir);
      ::mkdir(dir.c_str(), 0755);
    }
    char name[32];
    const bool wp = i % 5 == 0;
    std::snprintf(name, sizeof name, wp ? "/DOC%05ld.WPD" : "/note%05ld.txt", i);
    const std::size_t size = 100 + static_cast<std::size_t>(i * 37 % 4000);
    const std::string bytes =
        wp ? WpFile(static_cast<std::uint32_t>(16 + i % 90), size, i % 10 == 0)
           : std::string(size, 'n');
    if (!WriteBytes(dir + name, bytes)) {
      std::perror((dir + name).c_str());
      return 1;
    }
  }
  return 0;
}
