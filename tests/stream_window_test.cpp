// The viewer's 20000-byte reading window: fill, refill, the end of the
// document, and piped input holding several documents.
#include "formats/stream_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "formats/text_stream.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"

namespace {

using wp::Bytes;
using wptest::Concat;

const Bytes kSignature = {0xFF, 'W', 'P', 'C'};

using ItemLength = std::function<std::optional<std::size_t>(wp::ByteSpan, std::size_t)>;
const ItemLength kWp6 = [](wp::ByteSpan b, std::size_t at) { return wp::Wp6ItemLength(b, at); };
const ItemLength kWp5 = [](wp::ByteSpan b, std::size_t at) { return wp::Wp5ItemLength(b, at); };

// Counts reads so that a test can tell whether the window was refilled.
class CountingReader : public wp::MemoryReader {
 public:
  using MemoryReader::MemoryReader;
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override {
    ++reads;
    return MemoryReader::Read(buffer);
  }
  int reads = 0;
};

struct Walk {
  std::vector<std::uint64_t> item_offsets;  // stream offset of each item interpreted
  int refills = 0;
};

// Walks the document the way the page builder does: interpret the item at
// pos, step over it, refill when due, stop when the document is exhausted.
Walk WalkWindow(wp::ByteReader& reader, wp::StreamWindow& window, std::uint64_t text_start,
                bool piped, const ItemLength& length_of) {
  Walk walk;
  EXPECT_TRUE(wp::FillStreamWindow(reader, window, text_start, piped));
  while (!window.Exhausted()) {
    walk.item_offsets.push_back(window.StreamOffset(window.pos));
    const auto length = length_of(window.Valid(), window.pos - 1);
    window.pos += length ? *length : window.length - window.pos + 1;
    if (wp::NeedRefill(window)) {
      EXPECT_TRUE(wp::RefillStreamWindow(reader, window));
      ++walk.refills;
    }
    EXPECT_FALSE(window.Overrun());
    if (walk.item_offsets.size() > 10'000'000) break;
  }
  return walk;
}

// The same items found by stepping over the whole document at once.
std::vector<std::uint64_t> WalkWhole(const Bytes& document, std::uint64_t text_start,
                                     const ItemLength& length_of) {
  std::vector<std::uint64_t> offsets;
  std::size_t at = 0;
  while (at < document.size()) {
    offsets.push_back(text_start + at);
    const auto length = length_of(document, at);
    at += length ? *length : document.size() - at;
  }
  return offsets;
}

TEST(StreamWindowTest, WalkMatchesSteppingOverTheWholeDocument) {
  const struct {
    const char* name;
    Bytes document;
    const ItemLength* length_of;
    int refills;  // -1: not checked
  } cases[] = {
      {"short document: one read, no refill",
       Concat({wptest::PlainText(100), wptest::Wp6VariableOfSize(0xD5, 14, 40),
               wptest::PlainText(19000)}),
       &kWp6, 0},
      {"exactly one window", wptest::PlainText(20000), &kWp6, -1},
      {"5000-byte code at position 15000 of a full window",
       Concat({wptest::PlainText(14999), wptest::Wp6VariableOfSize(0xD0, 0, 5000),
               wptest::PlainText(30000)}),
       &kWp6, -1},
      {"code carrying pos past the window",
       Concat({wptest::PlainText(14000), wptest::Wp6VariableOfSize(0xD0, 0, 60000),
               wptest::PlainText(25000)}),
       &kWp6, -1},
      {"5.x code longer than the window",
       Concat({wptest::PlainText(14990), wptest::Wp5Variable(0xD4, 0, Bytes(40000, 'q')),
               wptest::PlainText(100)}),
       &kWp5, -1},
      {"long code running past the end of the document",
       Concat({wptest::PlainText(14000), wptest::Wp6Variable(0xD0, 0, Bytes(10, 'z'), 50000)}),
       &kWp6, -1},
      {"codes of every kind over many refills",
       [] {
         Bytes d;
         for (int i = 0; i < 3000; ++i) {
           d = wptest::Concat({d,
                               wptest::PlainText(7),
                               wptest::Wp6Fixed(0xF0),
                               {0xFF, 0x00, 0x7F},
                               wptest::Wp6VariableOfSize(0xD5, 15, 23),
                               {0xCC}});
         }
         return d;
       }(),
       &kWp6, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = Concat({Bytes(64, 0xAA), c.document});
    CountingReader reader(file);
    auto window = std::make_unique<wp::StreamWindow>();
    const Walk walk = WalkWindow(reader, *window, 64, false, *c.length_of);
    EXPECT_EQ(walk.item_offsets, WalkWhole(c.document, 64, *c.length_of));
    if (c.refills >= 0) {
      EXPECT_EQ(walk.refills, c.refills);
      EXPECT_EQ(reader.reads, 1);
    }
  }
}

TEST(StreamWindowTest, CodeAtPosition15000IsWhollyInTheWindowAndTheTailIsKept) {
  const Bytes code = wptest::Wp6VariableOfSize(0xD4, 3, 5000, 'k');
  const Bytes document =
      Concat({wptest::PlainText(14999), code, {'T', 'A', 'I', 'L'}, wptest::PlainText(20000)});
  wp::MemoryReader reader(document);
  auto window = std::make_unique<wp::StreamWindow>();
  ASSERT_TRUE(wp::FillStreamWindow(reader, *window, 0, false));
  window->pos = 15000;
  EXPECT_FALSE(wp::NeedRefill(*window));
  ASSERT_EQ(window->At(15000), 0xD4);
  const auto length = wp::Wp6ItemLength(window->Valid(), window->pos - 1);
  ASSERT_EQ(length, 5000u);
  EXPECT_LE(window->pos + *length - 1, window->length);  // last byte of the code inside
  EXPECT_EQ(window->At(19999), 'k');
  window->pos += *length;
  ASSERT_TRUE(wp::NeedRefill(*window));
  ASSERT_TRUE(wp::RefillStreamWindow(reader, *window));
  EXPECT_EQ(window->pos, 1u);
  EXPECT_EQ(window->length, 20000u);
  EXPECT_EQ(window->At(1), 'T');  // the unread tail came along
  EXPECT_EQ(window->At(4), 'L');
  EXPECT_EQ(window->stream_end, 39999u);
}

TEST(StreamWindowTest, DelimitedCodeClosedOutsideTheWindowPassesOnlyItsOpeningByte) {
  const Bytes document = Concat(
      {wptest::PlainText(99), {0xC9}, wptest::PlainText(19950), {0xC9}, wptest::PlainText(100)});
  wp::MemoryReader reader(document);
  auto window = std::make_unique<wp::StreamWindow>();
  ASSERT_TRUE(wp::FillStreamWindow(reader, *window, 0, false));
  ASSERT_EQ(window->At(100), 0xC9);
  EXPECT_EQ(wp::Wp5ItemLength(window->Valid(), 99), 1u);
  // Over the whole document the same code reaches its closing byte.
  EXPECT_EQ(wp::Wp5ItemLength(document, 99), 19952u);
}

TEST(StreamWindowTest, EndOfDocumentAndRefillAtTheThreshold) {
  const Bytes document = wptest::PlainText(30000);
  wp::MemoryReader reader(document);
  auto window = std::make_unique<wp::StreamWindow>();
  ASSERT_TRUE(wp::FillStreamWindow(reader, *window, 0, false));
  window->pos = 15000;
  EXPECT_FALSE(wp::NeedRefill(*window));
  window->pos = 15001;
  EXPECT_TRUE(wp::NeedRefill(*window));
  ASSERT_TRUE(wp::RefillStreamWindow(reader, *window));
  EXPECT_EQ(window->length, 15000u);  // 5000 kept + the 10000 that remained
  EXPECT_TRUE(window->at_end);
  window->pos = 15001;
  EXPECT_FALSE(wp::NeedRefill(*window));  // nothing more to read
  EXPECT_TRUE(window->Exhausted());
}

TEST(StreamWindowTest, FailingReadIsReported) {
  class FailingReader : public wp::MemoryReader {
   public:
    using MemoryReader::MemoryReader;
    std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override {
      return ++calls > fail_after ? -1 : MemoryReader::Read(buffer);
    }
    int calls = 0;
    int fail_after = 0;
  };
  const Bytes document = wptest::PlainText(50000);
  auto window = std::make_unique<wp::StreamWindow>();
  FailingReader at_fill(document);
  EXPECT_FALSE(wp::FillStreamWindow(at_fill, *window, 0, false));
  FailingReader at_refill(document);
  at_refill.fail_after = 1;
  ASSERT_TRUE(wp::FillStreamWindow(at_refill, *window, 0, false));
  window->pos = 16000;
  EXPECT_FALSE(wp::RefillStreamWindow(at_refill, *window));
}

TEST(StreamWindowTest, PipedDocumentEndsBeforeTheNextSignature) {
  const std::uint64_t kStart = 1000;  // where the first document's text begins
  const struct {
    const char* name;
    std::size_t text_before_signature;
    int refills;
  } cases[] = {
      {"signature in the first block", 12000, 0},
      {"signature right at the text start", 0, 0},
      {"signature in a later refill", 52345, -1},
      {"signature split between two reads", 20000 + 15000 - 1, 2},
      {"no second document", 0, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool second = c.refills != -2;
    const std::size_t text = second ? c.text_before_signature : 70000;
    Bytes stream = Concat({Bytes(kStart, 0x01), wptest::PlainText(text)});
    if (second) stream = Concat({stream, kSignature, Bytes(30000, 'N')});
    CountingReader reader(stream);
    auto window = std::make_unique<wp::StreamWindow>();
    const Walk walk = WalkWindow(reader, *window, kStart, true, kWp6);
    ASSERT_EQ(walk.item_offsets.size(), text);
    if (text > 0) {
      EXPECT_EQ(walk.item_offsets.back(), kStart + text - 1);
    }
    if (second) {
      EXPECT_TRUE(window->next_document_found);
      EXPECT_EQ(window->next_document_offset, kStart + text);
      if (c.refills >= 0) {
        EXPECT_EQ(walk.refills, c.refills);
      }
      // Nothing of the next document is ever appended.
      const int reads = reader.reads;
      window->pos = window->length + 1;
      EXPECT_FALSE(wp::NeedRefill(*window));
      ASSERT_TRUE(wp::RefillStreamWindow(reader, *window));
      EXPECT_EQ(reader.reads, reads);
    } else {
      EXPECT_FALSE(window->next_document_found);
    }
  }
}

TEST(StreamWindowTest, PipedFirstFillWithoutSignatureTakesTheProvisionalOffset) {
  const Bytes stream = Concat({Bytes(16, 0), wptest::PlainText(40000), kSignature});
  wp::MemoryReader reader(stream);
  auto window = std::make_unique<wp::StreamWindow>();
  ASSERT_TRUE(wp::FillStreamWindow(reader, *window, 16, true));
  EXPECT_FALSE(window->next_document_found);
  EXPECT_EQ(window->next_document_offset, 16u + 65535u);
  EXPECT_EQ(window->length, 20000u);
}

TEST(StreamWindowTest, PipedSignatureInsideTheBytesALongCodePassesOver) {
  const Bytes document =
      Concat({wptest::PlainText(14000), wptest::Wp6Variable(0xD0, 0, {}, 60000)});
  // The next document begins inside what the damaged code claims.
  const Bytes stream = Concat({document, Bytes(20000, 'x'), kSignature, Bytes(50000, 'N')});
  wp::MemoryReader reader(stream);
  auto window = std::make_unique<wp::StreamWindow>();
  const Walk walk = WalkWindow(reader, *window, 0, true, kWp6);
  EXPECT_EQ(walk.item_offsets.size(), 14001u);
  EXPECT_TRUE(window->next_document_found);
  EXPECT_EQ(window->next_document_offset, document.size() + 20000);
}

}  // namespace
