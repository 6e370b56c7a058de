#include "formats/file_header.h"

#include <gtest/gtest.h>

#include "tests/support/wp_builder.h"

namespace {

using wptest::HeaderFields;
using wptest::MakeHeader;

struct RecognitionCase {
  const char* what;
  HeaderFields fields;
  bool signature, document, wp6, password;
};

TEST(FileHeader, RecognitionTable) {
  const RecognitionCase cases[] = {
      {"6.0 document", {}, true, true, true, false},
      {"5.x document", {.major_version = 0}, true, true, false, false},
      {"no signature, document bytes", {.signature = false}, false, true, false, false},
      {"setup file", {.file_type = 17}, true, false, false, false},
      {"macro without source", {.file_type = 72}, true, false, false, false},
      {"other product", {.product_type = 33}, true, false, false, false},
      {"password protected", {.encryption_key = 0x1234}, true, true, true, true},
  };
  for (const RecognitionCase& c : cases) {
    SCOPED_TRACE(c.what);
    wp::FileHeader h;
    const wp::Bytes raw = MakeHeader(c.fields);
    ASSERT_EQ(wp::ReadFileHeader(raw, h), 16u);
    EXPECT_EQ(wp::HasWpSignature(h), c.signature);
    EXPECT_EQ(wp::IsWpDocument(h), c.document);
    EXPECT_EQ(wp::IsWp6Document(h), c.wp6);
    EXPECT_EQ(wp::IsPasswordProtected(h), c.password);
  }
}

TEST(FileHeader, VersionRuleTable) {
  struct Case {
    std::uint8_t major, minor;
    wp::WpGeneration generation;
    std::string_view label;
  };
  const Case cases[] = {
      {0, 0, wp::WpGeneration::kWp5, "5.0"},  {0, 1, wp::WpGeneration::kWp5, "5.1"},
      {2, 0, wp::WpGeneration::kWp6, "6.0"},  {2, 1, wp::WpGeneration::kWp6, "6.1+"},
      {2, 2, wp::WpGeneration::kWp6, "6.1+"}, {1, 0, wp::WpGeneration::kUnknown, ""},
      {3, 0, wp::WpGeneration::kUnknown, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.major) << "." << int(c.minor));
    wp::FileHeader h;
    h.major_version = c.major;
    h.minor_version = c.minor;
    const wp::WpVersion v = wp::NameVersion(h);
    EXPECT_EQ(v.generation, c.generation);
    EXPECT_EQ(v.label, c.label);
  }
}

TEST(FileHeader, FieldsAreLittleEndian) {
  const wp::Bytes raw = {0xFF, 'W', 'P', 'C', 0x34, 0x12, 0x02, 0x01,
                         1,    10,  2,   1,   0x02, 0x01, 0x00, 0x02};
  wp::FileHeader h;
  ASSERT_EQ(wp::ReadFileHeader(raw, h), 16u);
  EXPECT_EQ(h.document_area_offset, 0x01021234u);
  EXPECT_EQ(h.encryption_key, 0x0102);
  EXPECT_EQ(h.index_area_offset, 0x0200);
  EXPECT_EQ(h.minor_version, 1);
  const auto round = wp::EncodeFileHeader(h);
  EXPECT_TRUE(std::equal(round.begin(), round.end(), raw.begin()));
}

TEST(FileHeader, ShortFileReadsFewerBytes) {
  const wp::Bytes raw = {0xFF, 'W', 'P', 'C', 1, 0, 0};
  wp::FileHeader h;
  EXPECT_EQ(wp::ReadFileHeader(raw, h), 7u);
  EXPECT_EQ(wp::ReadFileHeader({}, h), 0u);
}

TEST(FileHeader, IndexAreaStartTable) {
  const struct {
    std::uint16_t stored;
    std::uint32_t start;
    bool used;
  } cases[] = {
      {0, 16, false}, {15, 16, false}, {16, 16, true}, {512, 512, true}, {0xFFFF, 0xFFFF, true}};
  for (const auto& c : cases) {
    wp::FileHeader h;
    h.index_area_offset = c.stored;
    const auto pos = wp::IndexAreaStart(h);
    EXPECT_EQ(pos.offset, c.start) << c.stored;
    EXPECT_EQ(pos.stored_value_used, c.used) << c.stored;
  }
}

}  // namespace
