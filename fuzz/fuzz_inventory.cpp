// The inventory of one file: index, packets and summary of any bytes, read
// without going past the end and without more work than the bytes allow.
// Input: the file.
#include <cstddef>
#include <cstdint>

#include "formats/inventory.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const wp::ByteSpan file(data, size);
  wp::FileHeader header;
  wp::ReadFileHeader(file, header);
  wpfuzz::CountingReader reader(file);
  const wp::FileInventory inv = wp::TakeInventory(reader, header, size);
  FUZZ_CHECK(inv.read_error == 0);
  FUZZ_CHECK(inv.size == size);
  // The index, a 5.x block chain and one summary packet, each read once.
  FUZZ_CHECK(reader.delivered() <= 3 * std::uint64_t{size} + 64);
  FUZZ_CHECK(inv.summary_fields.size() <= 51);
  if (!inv.summary_fields.empty()) FUZZ_CHECK(inv.summary == true);
  if (inv.packets) {
    // Packet bytes are counted within the file, once per entry at most.
    FUZZ_CHECK(inv.deleted_packet_bytes && inv.printer_data_bytes);
    FUZZ_CHECK(*inv.deleted_packet_bytes <= *inv.packets * std::uint64_t{size});
    FUZZ_CHECK(*inv.printer_data_bytes <= *inv.packets * std::uint64_t{size});
  } else {
    FUZZ_CHECK(!inv.deleted_packet_bytes && !inv.printer_data_bytes);
  }
  return 0;
}
