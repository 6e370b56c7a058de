#include "tools/reference-swapper/code_window.h"

#include <algorithm>
#include <cstring>

#include "formats/bytes.h"
#include "formats/text_stream.h"

namespace wp::veltrak {
namespace {

// First subgroup of each reference kind, by its option letter.
int FirstSubgroup(char letter) {
  switch (letter) {
    case 'N':
      return 2;
    case 'P':
      return 4;
    case 'S':
      return 6;
    case 'C':
      return 8;
    case 'V':
      return 10;
    case 'G':
      return 12;
    case 'F':
      return 14;
    case 'E':
      return 16;
    default:
      return -1;
  }
}

// Reads exactly buffer.size() bytes of the range; the range says they are
// there, so fewer means the input ended early.
FilterStatus ReadWhole(ByteReader& in, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const std::ptrdiff_t got = in.Read(buffer.subspan(done));
    if (got < 0) return FilterStatus::kReadFailed;
    if (got == 0) return FilterStatus::kShortInput;
    done += static_cast<std::size_t>(got);
  }
  return FilterStatus::kOk;
}

// Copies `count` bytes from the input's position to the output unchanged.
FilterStatus PassThrough(ByteReader& in, ByteWriter& out, std::uint64_t count,
                         std::span<std::uint8_t> window) {
  while (count > 0) {
    const auto ask = static_cast<std::size_t>(std::min<std::uint64_t>(count, window.size()));
    if (const FilterStatus s = ReadWhole(in, window.first(ask)); s != FilterStatus::kOk) return s;
    if (!out.Write(window.first(ask))) return FilterStatus::kWriteFailed;
    count -= ask;
  }
  return FilterStatus::kOk;
}

}  // namespace

RefMap IdentityRefMap() {
  RefMap map{};
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint8_t>(i);
  return map;
}

bool ApplyReferenceOption(std::string_view option, RefMap& map) {
  if (option.size() < 3 || (option[0] != '-' && option[0] != '/')) return false;
  const int from = FirstSubgroup(option[1]);
  const int to = FirstSubgroup(option[2]);
  if (from < 0 || to < 0) return false;
  map[from] = static_cast<std::uint8_t>(to);
  map[from + 1] = static_cast<std::uint8_t>(to + 1);
  return true;
}

FilterStatus FilterRange(ByteReader& in, ByteWriter& out, std::uint64_t offset, std::uint64_t size,
                         const RefMap& map, std::span<std::uint8_t> window,
                         const std::function<void()>& on_refill) {
  if (size == 0) return FilterStatus::kOk;
  if (!in.Seek(offset)) return FilterStatus::kReadFailed;
  const std::size_t capacity = window.size();
  // Bytes of the range not yet read into the window.
  std::uint64_t unread = size;
  auto fill = [&](std::size_t at) -> FilterStatus {
    const auto ask = static_cast<std::size_t>(std::min<std::uint64_t>(capacity - at, unread));
    unread -= ask;
    return ReadWhole(in, window.subspan(at, ask));
  };
  std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size));
  if (const FilterStatus s = fill(0); s != FilterStatus::kOk) return s;
  std::uint8_t* const w = window.data();
  std::size_t pos = 0;
  // Where the range ends, counted from the window's first byte, and where
  // the window is written out (never once the whole range is in it).
  std::uint64_t range_end = end + unread;
  std::size_t flush_at = unread > 0 ? kCodeWindowFlushAt : capacity + 1;
  while (pos < end) {
    const std::uint8_t code = w[pos];
    std::size_t length = 0;
    if (code < kWp6FirstVariableCode) {
      // A run of one-byte items, up to the next code or the flush point.
      const std::size_t stop = std::min(end, flush_at);
      ++pos;
      while (pos < stop && w[pos] < kWp6FirstVariableCode) ++pos;
    } else if (code < kWp6FirstFixedCode) {
      // The size word is always in the window while more of the range
      // follows; at the range's end a code cut off before it ends the scan.
      if (pos + 4 > end) break;
      const std::size_t code_size = GetLe16(window, pos + 2);
      length = code_size == 0 ? 1 : code_size;
      // A code that ends past the range leaves the rest of the range as it is.
      if (pos + length > range_end) break;
      if (code == kReferenceCode && code_size >= 4 && w[pos + 1] < map.size()) {
        w[pos + 1] = map[w[pos + 1]];
      }
    } else {
      length = Wp6FixedCodeLength(code);
      if (pos + length > range_end) break;
    }
    pos += length;
    if (pos >= flush_at) {
      std::size_t keep = 0;
      if (pos <= end) {
        if (!out.Write(window.first(pos))) return FilterStatus::kWriteFailed;
        keep = end - pos;
        std::memmove(window.data(), window.data() + pos, keep);
      } else {
        // The code reaches past the window: the rest of it passes unchanged.
        if (!out.Write(window.first(end))) return FilterStatus::kWriteFailed;
        const std::uint64_t skip = pos - end;
        unread -= skip;
        if (const FilterStatus s = PassThrough(in, out, skip, window); s != FilterStatus::kOk) {
          return s;
        }
      }
      if (on_refill) on_refill();
      const std::uint64_t before = unread;
      if (const FilterStatus s = fill(keep); s != FilterStatus::kOk) return s;
      end = keep + static_cast<std::size_t>(before - unread);
      range_end = end + unread;
      flush_at = unread > 0 ? kCodeWindowFlushAt : capacity + 1;
      pos = 0;
    }
  }
  if (!out.Write(window.first(end))) return FilterStatus::kWriteFailed;
  return PassThrough(in, out, unread, window);
}

}  // namespace wp::veltrak
