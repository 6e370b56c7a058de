// The reference map and the code filter of veltrak: the 6.0 text stream of
// a byte range passes through one 45000-byte window, and the subgroup byte
// of every automatic-reference code (0xD5) is changed through the map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "formats/byte_stream.h"

namespace wp::veltrak {

inline constexpr std::size_t kCodeWindowSize = 45000;
// Once the position passes this many bytes the window is written out and
// refilled, so that every code starting before it has 15000 bytes in view.
inline constexpr std::size_t kCodeWindowFlushAt = 30000;
inline constexpr std::uint8_t kReferenceCode = 0xD5;

// New subgroup for each reference subgroup 0 to 17; larger subgroups are
// not references of a known kind and stay as they are.
using RefMap = std::array<std::uint8_t, 18>;

// Every subgroup to itself.
RefMap IdentityRefMap();

// Applies one option, already in upper case: "-" or "/" and two kind
// letters (N, P, S, C, V, G, F, E); characters after the third are not
// looked at. The first kind's two subgroups become the second kind's. False
// when the argument is not such an option.
bool ApplyReferenceOption(std::string_view option, RefMap& map);

enum class FilterStatus {
  kOk,
  kReadFailed,   // the reader failed: its last_error()
  kWriteFailed,  // the writer failed: its last_error()
  kShortInput,   // the input ended before the range did
};

// Filters `size` bytes from `offset` of the input onto the end of the
// output through `window` (kCodeWindowSize bytes). Exactly `size` bytes are
// written. A code that would end past the range leaves the rest of the
// range unchanged; a code longer than what remains in the window is passed
// over unchanged to where its length ends. `on_refill` is called each time
// the window is written out and filled again.
FilterStatus FilterRange(ByteReader& in, ByteWriter& out, std::uint64_t offset, std::uint64_t size,
                         const RefMap& map, std::span<std::uint8_t> window,
                         const std::function<void()>& on_refill);

}  // namespace wp::veltrak
