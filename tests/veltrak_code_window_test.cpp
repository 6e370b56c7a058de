// The reference map built from veltrak's options and the code filter that
// rewrites reference subgroups through the 45000-byte window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"
#include "tools/reference-swapper/code_window.h"
#include "tools/reference-swapper/reference_swapper.h"

namespace {

using wp::Bytes;
using wp::veltrak::FilterStatus;
using wp::veltrak::RefMap;
using wptest::Concat;
using wptest::Wp6Variable;

// Each option's first letter picks the reference kind to change and its second the kind it
// becomes; a kind owns two neighbouring subgroups, so one option moves two entries. The rows also
// fix how options combine: targets are not chained ("-NS" with "-GN" sends 12 to 2, not on to 6),
// and for a repeated source the last option wins ("-FE", "-FP" gives 14 to 4).
TEST(VeltrakOptionsTest, OptionsBuildTheReferenceMap) {
  const struct {
    std::vector<std::string> options;
    std::vector<std::pair<int, int>> changed;  // subgroup -> new value; all others unchanged
  } cases[] = {
      {{"-FE"}, {{14, 16}, {15, 17}}},
      {{"-FE", "-EF"}, {{14, 16}, {15, 17}, {16, 14}, {17, 15}}},
      {{"-FF"}, {}},
      {{"-fe"}, {{14, 16}, {15, 17}}},
      {{"-FEX"}, {{14, 16}, {15, 17}}},
      {{"/fE"}, {{14, 16}, {15, 17}}},
      {{"-FE", "-FP"}, {{14, 4}, {15, 5}}},
      {{"-NS", "-CV", "-GN"}, {{2, 6}, {3, 7}, {8, 10}, {9, 11}, {12, 2}, {13, 3}}},
      {{"-VP", "-ES"}, {{10, 4}, {11, 5}, {16, 6}, {17, 7}}},
  };
  for (const auto& c : cases) {
    std::string bad;
    const auto map = wp::veltrak::ParseReferenceOptions(c.options, bad);
    // ASSERT rather than EXPECT, because *map is dereferenced below; a failure ends the test and
    // skips the remaining rows.
    ASSERT_TRUE(map.has_value()) << c.options[0];
    // Starting from the identity map makes the comparison cover the unlisted subgroups too: a
    // stray change to one of them fails the row.
    RefMap expected = wp::veltrak::IdentityRefMap();
    for (const auto& [from, to] : c.changed) expected[from] = static_cast<std::uint8_t>(to);
    EXPECT_EQ(*map, expected) << c.options[0];
  }
}

// One bad option rejects the whole list, even after a good one: "-FE", "-q1" yields no map and
// names "-Q1".
TEST(VeltrakOptionsTest, BadOptionIsNamedInUpperCase) {
  const struct {
    std::vector<std::string> options;
    std::string bad;
  } cases[] = {
      {{"-XE"}, "-XE"},   {{"-FX"}, "-FX"}, {{"fe"}, "FE"}, {{"-F"}, "-F"},          {{"-"}, "-"},
      {{"--FE"}, "--FE"}, {{"+FE"}, "+FE"}, {{""}, ""},     {{"-FE", "-q1"}, "-Q1"},
  };
  for (const auto& c : cases) {
    // No row expects "unset", so the check on bad fails if the parser returns without writing it.
    std::string bad = "unset";
    EXPECT_FALSE(wp::veltrak::ParseReferenceOptions(c.options, bad).has_value()) << c.bad;
    EXPECT_EQ(bad, c.bad);
  }
}

// A map that changes every reference kind, so that any subgroup the filter
// touches by mistake shows.
constexpr std::uint8_t kRotate[18] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 2, 3};

// Taking the array by reference keeps its length in the type, so a table without exactly 18
// entries does not compile.
RefMap ToRefMap(const std::uint8_t (&m)[18]) {
  RefMap map{};
  for (int i = 0; i < 18; ++i) map[i] = m[i];
  return map;
}

Bytes Reference(std::uint8_t subgroup) {
  return Wp6Variable(0xD5, subgroup, {0, 1, 0, 7, 0});
}

// Every subgroup 0 to 19 and one far above.
Bytes AllReferences() {
  Bytes out;
  // Subgroups 18, 19 and 255 have no entry in the 18-entry map, so they must come out unchanged.
  for (int s = 0; s < 20; ++s) out = Concat({out, Reference(static_cast<std::uint8_t>(s))});
  return Concat({out, Reference(0xFF)});
}

// Text of `size` bytes with a reference every `step` bytes.
Bytes TextWithReferences(std::size_t size, std::size_t step) {
  // Needs step to be at least 9, the length of one reference, or the unsigned step - 9 wraps
  // round.
  Bytes out;
  std::uint8_t s = 0;
  while (out.size() + step <= size) {
    out = Concat({out, wptest::PlainText(step - 9), Reference(s)});
    // The cycle runs to 19, so two of each twenty references lie beyond the map.
    s = static_cast<std::uint8_t>((s + 1) % 20);
  }
  // Fills up to exactly size; the loop condition keeps the subtraction from going below zero. With
  // size 19996 and step 9, 2221 references take 19989 bytes and 7 bytes of text follow.
  return Concat({out, wptest::PlainText(size - out.size())});
}

// `text` padded so that `code` begins at 0-based offset `at`.
Bytes CodeAt(std::size_t at, const Bytes& code, const Bytes& after) {
  // The offset counts from the start of the range, not of the padded input. At 29996 a nine-byte
  // reference covers 29996 to 30004 and so straddles offset 30000.
  return Concat({wptest::PlainText(at), code, after});
}

struct Filtered {
  FilterStatus status;
  Bytes out;
  int refills;
};

// Runs the filter over one range with a fresh reader, writer and window, so no state passes from
// one case to the next.
Filtered Filter(const Bytes& input, std::uint64_t offset, std::uint64_t size) {
  wp::MemoryReader in(input);
  wp::MemoryWriter out;
  std::vector<std::uint8_t> window(wp::veltrak::kCodeWindowSize);
  int refills = 0;
  const FilterStatus status = wp::veltrak::FilterRange(in, out, offset, size, ToRefMap(kRotate),
                                                       window, [&] { ++refills; });
  return {status, out.bytes(), refills};
}

// Filters each range through the window and compares it with a walk over the whole range in
// memory, so window boundaries must leave no trace in the output.
TEST(VeltrakFilterTest, RangeComesOutLikeTheWholeRangeWalk) {
  const struct {
    const char* name;
    Bytes range;
    // The first fill takes 45000 bytes and each refill up to 30000 more, so plain text of 75000
    // bytes needs one and 75001 needs two. For 400000 bytes, the remaining 355000 take twelve.
    int refills;  // -1: not checked
  } cases[] = {
      {"every subgroup, short range", Concat({AllReferences(), AllReferences()}), 0},
      {"empty range", {}, 0},
      {"window exactly full", wptest::PlainText(45000), 0},
      {"one byte more than the window", wptest::PlainText(45001), 1},
      {"two windows", wptest::PlainText(75000), 1},
      {"just over two", wptest::PlainText(75001), 2},
      {"references all along", TextWithReferences(400000, 997), 12},
      {"reference across the flush point", CodeAt(29996, Reference(14), wptest::PlainText(60000)),
       -1},
      {"reference across the window end", CodeAt(44995, Reference(15), wptest::PlainText(60000)),
       -1},
      {"code over 15000 bytes before the flush point",
       CodeAt(29990, Wp6Variable(0xD1, 0, TextWithReferences(19996, 9)),
              Concat({Reference(14), TextWithReferences(50000, 301)})),
       -1},
      {"length word of 60000",
       CodeAt(100, Wp6Variable(0xD0, 0, {}, 60000), TextWithReferences(150000, 499)), -1},
      {"zero-size code moves one byte",
       Concat({Wp6Variable(0xD0, 0, {}, 0), Reference(14), Wp6Variable(0xD5, 14, {}, 0),
               Reference(15)}),
       0},
      {"0xFF moves one byte", Concat({{0xFF}, Reference(14), {0xFF, 0xFF}, Reference(2)}), 0},
      {"reference too short to hold a subgroup",
       Concat({Wp6Variable(0xD5, 14, {}, 3), {'a', 'b'}, Wp6Variable(0xD5, 14, {}, 2), {'c'}}), 0},
      {"last code runs past the range",
       Concat({Reference(14), Wp6Variable(0xD1, 0, {}, 40), Reference(14)}), 0},
      {"reference runs past the range", Concat({Reference(16), Wp6Variable(0xD5, 14, {}, 50)}), 0},
      {"range ends inside a size word", Concat({Reference(14), {0xD5, 14, 9}}), 0},
      {"fixed code cut by the range end", Concat({Reference(14), {0xFD, 1, 2}}), 0},
      {"long code runs past a long range",
       CodeAt(20000, Wp6Variable(0xD0, 0, {}, 65000), TextWithReferences(30000, 101)), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The padding on both sides is the reference code byte, so starting too early or running past
    // the end would bring in bytes that look like codes. It also gives the range a nonzero offset.
    const Bytes input = Concat({Bytes(37, 0xD5), c.range, Bytes(11, 0xD5)});
    const Filtered f = Filter(input, 37, c.range.size());
    ASSERT_EQ(f.status, FilterStatus::kOk);
    // Swapping changes subgroup bytes in place, so the length must stay the same, even when a
    // code's size word points past the range.
    ASSERT_EQ(f.out.size(), c.range.size());
    EXPECT_EQ(f.out, wptest::SwapReferencesWhole(c.range, kRotate));
    if (c.refills >= 0) {
      EXPECT_EQ(f.refills, c.refills);
    }
  }
}

TEST(VeltrakFilterTest, FailuresAreReported) {
  const Bytes input = TextWithReferences(100000, 300);
  EXPECT_EQ(Filter(input, 0, input.size() + 1).status, FilterStatus::kShortInput);
  // The start lies inside the 100000 bytes but the end, 110000, does not; the next case starts
  // beyond the end altogether.
  EXPECT_EQ(Filter(input, 90000, 20000).status, FilterStatus::kShortInput);
  EXPECT_EQ(Filter(input, 200000, 5).status, FilterStatus::kShortInput);

  class FailingWriter : public wp::ByteWriter {
   public:
    bool Write(wp::ByteSpan) override { return false; }
    int last_error() const override { return 28; }
  };
  class FailingReader : public wp::MemoryReader {
   public:
    using MemoryReader::MemoryReader;
    std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override {
      // The first two reads succeed and later ones fail. The 100000-byte range needs an initial
      // fill and two refills, so with one read per fill the error arrives midway, after good data
      // has passed through.
      return ++reads > 2 ? -1 : MemoryReader::Read(buffer);
    }
    int reads = 0;
  };
  // Both runs below share this window, so the second starts with whatever the first left in it.
  std::vector<std::uint8_t> window(wp::veltrak::kCodeWindowSize);
  const RefMap map = ToRefMap(kRotate);
  wp::MemoryReader in(input);
  FailingWriter bad_out;
  // The empty braces pass no refill callback, which the filter has to accept.
  EXPECT_EQ(wp::veltrak::FilterRange(in, bad_out, 0, input.size(), map, window, {}),
            FilterStatus::kWriteFailed);
  FailingReader bad_in(input);
  wp::MemoryWriter out;
  EXPECT_EQ(wp::veltrak::FilterRange(bad_in, out, 0, input.size(), map, window, {}),
            FilterStatus::kReadFailed);
}

}  // namespace
