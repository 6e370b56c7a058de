#include "runtime/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/case_map.h"
#include "runtime/option_groups.h"
#include "tests/support/file_checks.h"

namespace {

TEST(UpcaseChar, Table) {
  const struct {
    unsigned char in, out;
  } cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'0', '0'},   {'-', '-'},   {0x7F, 0x7F},
      {0x81, 0x9A}, {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99},
      {0xA4, 0xA5}, {0x82, 'E'},  {0x85, 'A'},  {0xA2, 'O'},  {0x8E, 0x8E}, {0x9A, 0x9A},
      {0xA6, 0xA6}, {0xE1, 0xE1}, {0xFF, 0xFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::UpcaseChar(c.in), c.out) << std::hex << int(c.in);
  }
}

TEST(OptionGroups, Table) {
  const struct {
    std::vector<std::string> args;
    std::string letters;
    const char* bad;  // nullptr when accepted
  } cases[] = {
      {{}, "", nullptr},
      {{"-ae"}, "AE", nullptr},
      {{"/AE"}, "AE", nullptr},
      {{"-A", "-E"}, "AE", nullptr},
      {{"-"}, "", nullptr},
      {{"/"}, "", nullptr},
      {{"-e", "-E"}, "E", nullptr},
      {{"-x"}, "", "-x"},
      {{"-A", "E"}, "A", "E"},
      {{"-Ax"}, "A", "-Ax"},
      {{""}, "", ""},
  };
  for (const auto& c : cases) {
    const wp::Result<wp::OptionGroups> got = wp::ParseOptionGroups(c.args, "AE");
    if (c.bad == nullptr) {
      ASSERT_TRUE(got.ok()) << got.failure().message;
      EXPECT_EQ(got->letters, c.letters);
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.failure().message, std::string("Command Line Error: ") + c.bad);
      EXPECT_EQ(got.failure().exit_status, 1);
    }
  }
}

TEST(ShowBanner, SixLinesWithIndentedCredits) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  wp::ShowBanner(f, "Kestrand -- Version 1.0", "1993");
  std::rewind(f);
  std::string text;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) text.append(buf, n);
  std::fclose(f);
  EXPECT_EQ(text, wptest::BannerText("Kestrand -- Version 1.0", "1993"));
}

}  // namespace
