// Writes two documents that hold every WordPerfect character: one 6.0 and
// one 5.x document with, for every character set SET from 0 to 14 and every
// character number N from 0 to 255, a line "SET,N=" followed by the
// extended-character code of (SET, N), then "=" and a hard return. A
// converter's text output of these files tells, line by line, which Unicode
// character it gives each pair (scripts/charset_table.py reads it).
//
//   make_charset_docs WP6_FILE WP5_FILE [REPEAT]
// With REPEAT, each document holds all of it REPEAT times over (for timing
// pages full of such characters).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/wp_builder.h"

namespace {

using wp::Bytes;

constexpr int kSets = 15;

void AppendText(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// The text of the document, `repeat` times over; `code` is the
// extended-character code byte of the generation (it opens and closes the
// code), `hard_return` its line end.
Bytes EveryCharacter(std::uint8_t code, std::uint8_t hard_return, long repeat) {
  Bytes once;
  for (int set = 0; set < kSets; ++set) {
    for (int number = 0; number < 256; ++number) {
      AppendText(once, std::to_string(set) + "," + std::to_string(number) + "=");
      once.push_back(code);
      once.push_back(static_cast<std::uint8_t>(number));
      once.push_back(static_cast<std::uint8_t>(set));
      once.push_back(code);
      once.push_back('=');
      once.push_back(hard_return);
    }
  }
  Bytes text;
  text.reserve(once.size() * static_cast<std::size_t>(repeat));
  for (long r = 0; r < repeat; ++r) text.insert(text.end(), once.begin(), once.end());
  return text;
}

bool WriteBytes(const char* path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "make_charset_docs: cannot write %s\n", path);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const long repeat = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 1;
  if ((argc != 3 && argc != 4) || repeat < 1) {
    std::fprintf(stderr, "usage: make_charset_docs WP6_FILE WP5_FILE [REPEAT]\n");
    return 2;
  }
  const Bytes wp6 =
      wptest::Wp6Builder().StandardExtension().Document(EveryCharacter(0xF0, 0xCC, repeat)).Build();
  const Bytes wp5 = wptest::Wp5Builder().Document(EveryCharacter(0xC0, 0x0A, repeat)).Build();
  return WriteBytes(argv[1], wp6) && WriteBytes(argv[2], wp5) ? 0 : 1;
}
