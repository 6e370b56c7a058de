#include "runtime/name_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The names read from a pipe that `bytes` are written into, and the
// failure message that ended the reading (empty when none).
struct ReadBack {
  std::vector<std::string> names;
  std::string failure;
};

ReadBack ReadThroughPipe(const std::string& bytes) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    std::size_t at = 0;
    while (at < bytes.size()) {
      // Small writes, so that names arrive in pieces.
      const ssize_t n =
          ::write(fds[1], bytes.data() + at, std::min<std::size_t>(bytes.size() - at, 1000));
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  wp::NameList list(wp::File(fds[0]), "the list");
  ReadBack out;
  while (true) {
    auto name = list.Next();
    if (!name.ok()) {
      out.failure = name.failure().message;
      break;
    }
    if (!name->has_value()) break;
    out.names.push_back(**name);
  }
  writer.join();
  return out;
}

TEST(NameList, Table) {
  const std::string long_name(70000, 'n');  // longer than one block
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
    const char* failure;
  } cases[] = {
      {"plain", std::string("a\0b\0", 4), {"a", "b"}, ""},
      {"last name without its NUL", std::string("a\0b", 3), {"a", "b"}, ""},
      {"nothing", "", {}, ""},
      {"names of any bytes",
       std::string("new\nline\0say \"hi\"\0bad\xff\xfe\0*.wpd\0", 30),
       {"new\nline", "say \"hi\"", "bad\xff\xfe", "*.wpd"},
       ""},
      {"empty name inside",
       std::string("a\0\0b\0", 5),
       {"a"},
       "the list: name 2 of the list is empty"},
      {"empty name first", std::string("\0a", 2), {}, "the list: name 1 of the list is empty"},
      {"a name longer than any file system takes",
       long_name + '\0',
       {},
       "the list: a name longer than 65536 bytes: not a list of file names"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadBack r = ReadThroughPipe(c.bytes);
    EXPECT_EQ(r.names, c.names);
    EXPECT_EQ(r.failure, c.failure);
  }
}

// Names of every length from 1 to 300 bytes, over many blocks: each comes
// back whole, whichever block boundary it straddles.
TEST(NameList, NamesAcrossBlocks) {
  std::string bytes;
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    names.push_back(std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'x'));
    bytes += names.back() + '\0';
  }
  const ReadBack r = ReadThroughPipe(bytes);
  EXPECT_EQ(r.failure, "");
  EXPECT_EQ(r.names, names);
}

}  // namespace
