#include "formats/index_area.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/wp_builder.h"

namespace {

using wptest::MakePacket;
using wptest::Pattern;

using wp::Bytes;
using wp::ByteSpan;
using wp::CopyStatus;
using wp::EntryChoice;
using wp::ExtensionHandling;
using wp::ExtensionMode;
using wp::IndexStatus;
using wp::ReadStyle;
using wptest::Wp6Builder;
using wptest::Wp6Packet;

wp::FileHeader HeaderOf(const Bytes& file) {
  wp::FileHeader h;
  wp::ReadFileHeader(file, h);
  return h;
}

// Reads the index the way the programs do: the reader stands behind the
// 16-byte header.
wp::IndexReadResult ReadIndex(const Bytes& file, ExtensionMode mode,
                              ReadStyle style = ReadStyle::kCounted,
                              std::size_t budget = wp::kDefaultIndexMemoryBudget) {
  wp::MemoryReader in(file);
  in.Seek(16);
  return wp::ReadPacketIndex(in, HeaderOf(file), mode, style, budget);
}

Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at),
               b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

wp::IndexEntry EntryAt(const Bytes& file, std::size_t index_start, std::size_t number) {
  return wp::DecodeIndexEntry(ByteSpan(file).subspan(index_start + 14 * number, 14));
}

TEST(IndexArea, RecordsRoundTripAndSizeIsSigned) {
  const Bytes raw = {0x81, 0x12, 0x34, 0x12, 0x78, 0x56, 0xFE,
                     0xFF, 0xFF, 0xFF, 0x10, 0x20, 0x30, 0x40};
  const wp::IndexEntry e = wp::DecodeIndexEntry(raw);
  EXPECT_EQ(e.flags, 0x81);
  EXPECT_EQ(e.type, 0x12);
  EXPECT_EQ(e.aux1, 0x1234);
  EXPECT_EQ(e.aux2, 0x5678);
  EXPECT_EQ(e.size, -2);
  EXPECT_EQ(e.offset, 0x40302010u);
  const auto back = wp::EncodeIndexEntry(e);
  EXPECT_EQ(Bytes(back.begin(), back.end()), raw);

  const Bytes head = {2, 7, 5, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const wp::IndexHeader h = wp::DecodeIndexHeader(head);
  EXPECT_EQ(h.count, 5);
  EXPECT_EQ(h.flags, 7);
  const auto hb = wp::EncodeIndexHeader(h);
  EXPECT_EQ(Bytes(hb.begin(), hb.end()), head);
}

TEST(IndexArea, IndexStartAndExtensionTable) {
  struct Case {
    const char* what;
    std::uint16_t index_offset;  // as stored in the header
    std::size_t extension;       // bytes between header and index
    bool has_extension;
  };
  const Case cases[] = {
      {"offset 0", 0, 0, false},
      {"offset 15", 15, 0, false},
      {"offset 16: empty extension", 16, 0, true},
      {"offset 512: usual extension", 512, 496, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wp6Builder b;
    b.Add(18, Pattern(6, 1));
    if (c.has_extension) b.Extension(Pattern(c.extension, 100));
    Bytes file = b.Build();
    wp::PutLe16(file, 14, c.index_offset);
    for (ExtensionMode mode : {ExtensionMode::kRead, ExtensionMode::kSkip}) {
      const auto r = ReadIndex(file, mode);
      ASSERT_EQ(r.status, IndexStatus::kOk);
      EXPECT_EQ(r.index.index_start, 16 + c.extension);
      EXPECT_EQ(r.index.has_extension, c.has_extension);
      ASSERT_EQ(r.index.entries.size(), 1u);
      EXPECT_EQ(r.index.entries[0].type, 18);
      if (mode == ExtensionMode::kRead && c.has_extension) {
        ASSERT_TRUE(r.index.extension.has_value());
        EXPECT_EQ(r.index.extension->bytes, Slice(file, 16, c.extension));
      } else {
        EXPECT_FALSE(r.index.extension.has_value());
      }
    }
  }
}

TEST(IndexArea, DamagedIndexTable) {
  struct Case {
    const char* what;
    Bytes file;
    IndexStatus counted, uncounted;
  };
  auto base = [] {
    Wp6Builder b;
    b.Add(18, Pattern(4, 1));
    b.Add(10, Pattern(4, 9));
    return b;
  };
  Bytes truncated_entries = base().Build();
  truncated_entries.resize(16 + 14 + 20);
  Bytes truncated_header = base().Build();
  truncated_header.resize(16 + 10);
  Bytes index_past_end = base().Build();
  wp::PutLe16(index_past_end, 14, 60000);
  const Case cases[] = {
      {"wrong marker", base().IndexMarker(3).Build(), IndexStatus::kNoIndex, IndexStatus::kNoIndex},
      {"count 0", base().CountOverride(0).Build(), IndexStatus::kNoIndex, IndexStatus::kNoIndex},
      {"4682 entries do not fit 16 bits", base().CountOverride(4683).Build(), IndexStatus::kNoIndex,
       IndexStatus::kNoIndex},
      {"count past the file", base().CountOverride(4682).Build(), IndexStatus::kNoIndex,
       IndexStatus::kTruncated},
      {"file ends inside the entries", truncated_entries, IndexStatus::kNoIndex,
       IndexStatus::kTruncated},
      {"file ends inside the index header", truncated_header, IndexStatus::kNoIndex,
       IndexStatus::kNoIndex},
      {"index-area offset beyond the file", index_past_end, IndexStatus::kNoIndex,
       IndexStatus::kNoIndex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (ExtensionMode mode : {ExtensionMode::kRead, ExtensionMode::kSkip}) {
      EXPECT_EQ(ReadIndex(c.file, mode, ReadStyle::kCounted).status, c.counted);
      EXPECT_EQ(ReadIndex(c.file, mode, ReadStyle::kUncounted).status, c.uncounted);
    }
  }
}

TEST(IndexArea, LargestIndexIsRead) {
  Wp6Builder b;
  for (int i = 0; i < 4681; ++i) b.Add(static_cast<std::uint8_t>(i % 50), {});
  const auto r = ReadIndex(b.Build(), ExtensionMode::kSkip, ReadStyle::kUncounted);
  ASSERT_EQ(r.status, IndexStatus::kOk);
  EXPECT_EQ(r.index.entries.size(), 4681u);
}

TEST(IndexArea, BlocksBeyondTheBudgetAreInsufficientMemory) {
  Wp6Builder b;
  b.StandardExtension();
  for (int i = 0; i < 10; ++i) b.Add(1, {});
  const Bytes file = b.Build();
  // The extension (496 bytes) is tested before the entry block (140 bytes).
  EXPECT_EQ(ReadIndex(file, ExtensionMode::kRead, ReadStyle::kCounted, 400).status,
            IndexStatus::kInsufficientMemory);
  EXPECT_EQ(ReadIndex(file, ExtensionMode::kSkip, ReadStyle::kCounted, 400).status,
            IndexStatus::kOk);
  EXPECT_EQ(ReadIndex(file, ExtensionMode::kSkip, ReadStyle::kCounted, 139).status,
            IndexStatus::kInsufficientMemory);
}

TEST(IndexArea, ReaderStandsBehindLastEntry) {
  Wp6Builder b;
  b.StandardExtension();
  b.Add(5, Pattern(3, 1));
  b.Add(8, Pattern(3, 1));
  const Bytes file = b.Build();
  for (ExtensionMode mode : {ExtensionMode::kRead, ExtensionMode::kSkip}) {
    wp::MemoryReader in(file);
    in.Seek(16);
    ASSERT_EQ(wp::ReadPacketIndex(in, HeaderOf(file), mode, ReadStyle::kCounted).status,
              IndexStatus::kOk);
    EXPECT_EQ(in.position(), 512u + 3 * 14);
  }
}

TEST(IndexArea, FindPacketGivesLowestNumber) {
  Wp6Builder b;
  b.Add(8, {});
  b.Add(18, Pattern(2, 1));
  b.Add(18, Pattern(2, 5));
  const auto r = ReadIndex(b.Build(), ExtensionMode::kSkip);
  ASSERT_EQ(r.status, IndexStatus::kOk);
  EXPECT_EQ(wp::FindPacket(r.index, 18), 2u);
  EXPECT_EQ(wp::FindPacket(r.index, 8), 1u);
  EXPECT_FALSE(wp::FindPacket(r.index, 10).has_value());
  EXPECT_EQ(wp::PacketEntry(r.index, 3)->offset, r.index.entries[2].offset);
  EXPECT_EQ(wp::PacketEntry(r.index, 0), nullptr);
  EXPECT_EQ(wp::PacketEntry(r.index, 4), nullptr);
}

// A writer that accepts `limit` bytes and then fails as a full disk does.
class FullDiskWriter : public wp::ByteWriter {
 public:
  explicit FullDiskWriter(std::size_t limit) : limit_(limit) {}
  bool Write(ByteSpan bytes) override {
    if (written_ + bytes.size() > limit_) return false;
    written_ += bytes.size();
    return true;
  }
  int last_error() const override { return ENOSPC; }

 private:
  std::size_t limit_;
  std::size_t written_ = 0;
};

struct Rewritten {
  wp::PrefixResult result;
  Bytes out;
};

Rewritten Rewrite(const Bytes& file, ExtensionMode mode, std::span<const EntryChoice> selection,
                  ExtensionHandling handling, std::size_t block = wp::kCopyBlockSize) {
  const auto r = ReadIndex(file, mode);
  EXPECT_EQ(r.status, IndexStatus::kOk);
  wp::MemoryReader in(file);
  wp::MemoryWriter out;
  Bytes buffer(block);
  Rewritten w;
  w.result = wp::WriteCompactPrefix(in, out, HeaderOf(file), r.index, selection, handling, buffer);
  w.out = out.bytes();
  return w;
}

TEST(CompactPrefix, PacketsComeOutContiguousInEntryOrder) {
  // Data stored backwards, with a gap, and two entries sharing one block.
  const Bytes a = Pattern(5, 0x10), c = Pattern(3, 0x30);
  Wp6Builder b;
  const std::uint32_t data_at = 16 + 14 * 5;
  b.Add(MakePacket(1, a, std::nullopt, data_at + 3 + 7));
  Wp6Packet empty = MakePacket(2, {}, 0, 0);
  empty.flags = 0x80;
  empty.aux1 = 0x1111;
  empty.aux2 = 0x2222;
  b.Add(empty);
  b.Add(MakePacket(3, c, std::nullopt, data_at));
  b.Add(MakePacket(4, a, std::nullopt, data_at + 3 + 7));
  Bytes file = b.Build();
  // The builder places no data for packets with offsets: lay them out here.
  Bytes data = c;
  data.insert(data.end(), 7, 0xEE);  // bytes no entry covers
  data.insert(data.end(), a.begin(), a.end());
  file.insert(file.end(), data.begin(), data.end());
  const Bytes text = wptest::ToBytes("document text");
  wp::PutLe32(file, 4, static_cast<std::uint32_t>(file.size()));
  file.insert(file.end(), text.begin(), text.end());

  // Copy in blocks of 2 bytes so that every packet takes several blocks.
  const Rewritten w = Rewrite(file, ExtensionMode::kRead, {}, ExtensionHandling::kAdjust, 2);
  ASSERT_EQ(w.result.status, CopyStatus::kOk);
  const std::uint32_t base = 16 + 14 * 5;
  EXPECT_EQ(w.result.document_area_offset, base + 5 + 3 + 5);
  EXPECT_EQ(HeaderOf(w.out).document_area_offset, w.result.document_area_offset);
  const std::uint32_t offsets[] = {base, base + 5, base + 5, base + 8};
  for (std::size_t k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    const wp::IndexEntry in = EntryAt(file, 16, k);
    wp::IndexEntry expected = in;
    expected.offset = offsets[k - 1];
    const auto got = wp::EncodeIndexEntry(EntryAt(w.out, 16, k));
    const auto want = wp::EncodeIndexEntry(expected);
    EXPECT_EQ(got, want);
  }
  EXPECT_EQ(Slice(w.out, base, 13), wptest::Concat({a, c, a}));
  EXPECT_EQ(w.out.size(), base + 13u);  // the document area is the caller's
}

TEST(CompactPrefix, CountOneWritesHeaderExtensionAndIndexHeaderOnly) {
  Wp6Builder b;
  b.Extension(Pattern(20, 1)).IndexFlags(9).IndexRest(Pattern(10, 40)).Document("abc");
  const Bytes file = b.Build();
  const Rewritten w = Rewrite(file, ExtensionMode::kRead, {}, ExtensionHandling::kAsRead);
  ASSERT_EQ(w.result.status, CopyStatus::kOk);
  EXPECT_EQ(w.result.document_area_offset, 16u + 20 + 14);
  Bytes expected = Slice(file, 0, 16 + 20 + 14);
  wp::PutLe32(expected, 4, 16 + 20 + 14);
  EXPECT_EQ(w.out, expected);
}

TEST(CompactPrefix, ExtensionHandlingTable) {
  struct Case {
    const char* what;
    std::size_t extension_length;
    ExtensionHandling handling;
    std::uint16_t index_offset;  // in the output header
    std::size_t written_extension;
    bool length_field_follows;  // file-length field equals the new length
  };
  const Case cases[] = {
      {"adjust", 496, ExtensionHandling::kAdjust, 512, 496, true},
      {"as read", 496, ExtensionHandling::kAsRead, 512, 496, false},
      {"drop", 496, ExtensionHandling::kDrop, 0, 0, false},
      {"adjust, 7 bytes: no length field", 7, ExtensionHandling::kAdjust, 23, 7, false},
      {"adjust, exactly 8 bytes", 8, ExtensionHandling::kAdjust, 24, 8, true},
      {"adjust, empty extension", 0, ExtensionHandling::kAdjust, 16, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wp6Builder b;
    b.Extension(Pattern(c.extension_length, 1));
    b.Add(0, Pattern(100, 1));  // removed below: the file shrinks by 100
    b.Add(18, Pattern(10, 1));
    b.Document("the text");
    const Bytes file = b.Build();
    const EntryChoice sel[] = {EntryChoice::kBlank, EntryChoice::kKeep};
    const Rewritten w = Rewrite(file, ExtensionMode::kRead, sel, c.handling);
    ASSERT_EQ(w.result.status, CopyStatus::kOk);
    const wp::FileHeader h = HeaderOf(w.out);
    EXPECT_EQ(h.index_area_offset, c.index_offset);
    const std::size_t base = 16 + c.written_extension + 14 * 3;
    EXPECT_EQ(w.result.document_area_offset, base + 10);
    EXPECT_EQ(w.out.size(), base + 10);
    const Bytes ext = Slice(w.out, 16, c.written_extension);
    Bytes original = Slice(file, 16, c.written_extension);
    if (c.length_field_follows) {
      // The old field held the old length; now it holds the new one.
      EXPECT_EQ(wp::GetLe32(original, 4), file.size());
      EXPECT_EQ(wp::GetLe32(ext, 4), base + 10 + 8);
      wp::PutLe32(original, 4, static_cast<std::uint32_t>(base + 10 + 8));
    }
    EXPECT_EQ(ext, original);
    EXPECT_EQ(w.out[16 + c.written_extension], 2);  // the index header follows
  }
}

TEST(CompactPrefix, DroppedEntriesRenumberTheRest) {
  Wp6Builder b;
  b.StandardExtension();
  b.Add(10, Pattern(4, 1));
  b.Add(30, Pattern(50, 1));
  b.Add(18, Pattern(6, 7));
  b.Add(20, {});
  const Bytes file = b.Build();
  const EntryChoice sel[] = {EntryChoice::kKeep, EntryChoice::kDrop, EntryChoice::kKeep,
                             EntryChoice::kKeep};
  const Rewritten w = Rewrite(file, ExtensionMode::kSkip, sel, ExtensionHandling::kDrop);
  ASSERT_EQ(w.result.status, CopyStatus::kOk);
  const std::uint32_t base = 16 + 14 * 4;
  EXPECT_EQ(w.result.document_area_offset, base + 10);
  EXPECT_EQ(wp::GetLe16(w.out, 16 + 2), 4);  // count
  EXPECT_EQ(EntryAt(w.out, 16, 1).type, 10);
  EXPECT_EQ(EntryAt(w.out, 16, 2).type, 18);
  EXPECT_EQ(EntryAt(w.out, 16, 2).offset, base + 4);
  EXPECT_EQ(EntryAt(w.out, 16, 3).type, 20);
  EXPECT_EQ(EntryAt(w.out, 16, 3).offset, base + 10);  // size 0: the running offset
  EXPECT_EQ(Slice(w.out, base, 10), wptest::Concat({Pattern(4, 1), Pattern(6, 7)}));
}

TEST(CompactPrefix, DamageTable) {
  struct Case {
    const char* what;
    Wp6Packet packet;
    CopyStatus status;
    bool anything_written;
  };
  const Case cases[] = {
      {"negative size", MakePacket(1, Pattern(4, 1), -4), CopyStatus::kBadPacket, false},
      {"data past the end", MakePacket(1, {}, 50, 40), CopyStatus::kShortInput, true},
      {"offset far past the end", MakePacket(1, {}, 1, 0xFFFFFFF0u), CopyStatus::kShortInput, true},
      {"sizes overflow 32 bits", MakePacket(1, {}, 0x7FFFFFFF, 16), CopyStatus::kBadPacket, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wp6Builder b;
    b.Add(c.packet);
    b.Add(c.packet);
    b.Add(c.packet);
    const Rewritten w = Rewrite(b.Build(), ExtensionMode::kSkip, {}, ExtensionHandling::kDrop);
    EXPECT_EQ(w.result.status, c.status);
    EXPECT_EQ(!w.out.empty(), c.anything_written);
  }
}

TEST(CompactPrefix, NegativeSizeOfBlankedOrDroppedEntryIsHarmless) {
  Wp6Builder b;
  b.Add(MakePacket(0, {}, -1));
  b.Add(MakePacket(35, {}, -100));
  b.Add(18, Pattern(3, 1));
  const EntryChoice sel[] = {EntryChoice::kBlank, EntryChoice::kDrop, EntryChoice::kKeep};
  const Rewritten w = Rewrite(b.Build(), ExtensionMode::kRead, sel, ExtensionHandling::kAdjust);
  ASSERT_EQ(w.result.status, CopyStatus::kOk);
  EXPECT_EQ(w.result.document_area_offset, 16u + 14 * 3 + 3);
}

TEST(CompactPrefix, ExtensionNotLoadedIsRefused) {
  Wp6Builder b;
  b.StandardExtension();
  b.Add(18, Pattern(3, 1));
  for (ExtensionHandling h : {ExtensionHandling::kAdjust, ExtensionHandling::kAsRead}) {
    const Rewritten w = Rewrite(b.Build(), ExtensionMode::kSkip, {}, h);
    EXPECT_EQ(w.result.status, CopyStatus::kNoExtension);
    EXPECT_TRUE(w.out.empty());
  }
}

TEST(CompactPrefix, FullDiskIsReportedAtEveryStage) {
  Wp6Builder b;
  b.Add(18, Pattern(300, 1));
  const Bytes file = b.Build();
  const auto r = ReadIndex(file, ExtensionMode::kRead);
  for (std::size_t limit : {0, 10, 30, 200}) {
    SCOPED_TRACE(limit);
    wp::MemoryReader in(file);
    FullDiskWriter out(limit);
    Bytes buffer(64);
    const auto result = wp::WriteCompactPrefix(in, out, HeaderOf(file), r.index, {},
                                               ExtensionHandling::kAdjust, buffer);
    EXPECT_EQ(result.status, CopyStatus::kWriteFailed);
  }
}

TEST(Copy, RangeAndRest) {
  const Bytes file = Pattern(1000, 0);
  Bytes buffer(7);
  {
    wp::MemoryReader in(file);
    wp::MemoryWriter out;
    EXPECT_EQ(wp::CopyRange(in, out, 100, 50, buffer), CopyStatus::kOk);
    EXPECT_EQ(out.bytes(), Slice(file, 100, 50));
    // The rest goes on from where the range ended.
    EXPECT_EQ(wp::CopyRest(in, out, buffer), CopyStatus::kOk);
    EXPECT_EQ(out.bytes(), Slice(file, 100, 900));
  }
  {
    // A rest that is an exact multiple of the block size.
    wp::MemoryReader in(file);
    in.Seek(1000 - 14);
    wp::MemoryWriter out;
    EXPECT_EQ(wp::CopyRest(in, out, buffer), CopyStatus::kOk);
    EXPECT_EQ(out.bytes(), Slice(file, 986, 14));
  }
  {
    // A range running past the end stops at the end instead of waiting.
    wp::MemoryReader in(file);
    wp::MemoryWriter out;
    EXPECT_EQ(wp::CopyRange(in, out, 990, 50, buffer), CopyStatus::kShortInput);
    EXPECT_EQ(out.bytes(), Slice(file, 990, 10));
  }
}

TEST(Copy, LoadPacketNeverAllocatesPastTheInput) {
  const Bytes file = Pattern(100, 0);
  wp::MemoryReader in(file);
  Bytes data;
  EXPECT_EQ(wp::LoadPacket(in, 90, 0x7FFFFFFF, data), CopyStatus::kShortInput);
  EXPECT_EQ(data, Slice(file, 90, 10));
  EXPECT_LT(data.capacity(), 100000u);
  EXPECT_EQ(wp::LoadPacket(in, 10, 5, data), CopyStatus::kOk);
  EXPECT_EQ(data, Slice(file, 10, 5));
}

}  // namespace
