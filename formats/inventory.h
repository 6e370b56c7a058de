// What an archivist wants to know of one WordPerfect file without opening
// it in WordPerfect: its kind and version, whether it is locked, how its
// bytes divide between prefix and text, and what it carries besides the
// text (a document summary and the names of its fields, the data of
// deleted packets, printer data), with warnings for a damaged prefix.
// Pure: the file's bytes come through a ByteReader; nothing here opens,
// prints or ends anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/file_header.h"

namespace wp {

// A summary packet larger than this is read only this far: its first field
// names are reported and a warning says the rest was not looked at.
inline constexpr std::size_t kInventorySummaryBudget = 1u << 20;

struct FileInventory {
  std::uint64_t size = 0;
  // The bytes before the document area and the bytes from there to the
  // end: together the size of the file. A document-area offset past the
  // end of the file counts as the end (with a warning).
  std::uint64_t prefix_size = 0;
  std::uint64_t text_size = 0;
  // Counted 6.0 index entries; nothing for other files or an unusable index.
  std::optional<std::size_t> packets;
  // Whether a document summary is there; nothing when that cannot be told
  // (a password-protected 5.x document, whose prefix is not read).
  std::optional<bool> summary;
  // Names of the fields the summary holds, each once, in the order met;
  // left empty for a password-protected file.
  std::vector<std::string> summary_fields;
  // Bytes of the file held by the data of deleted packets and of printer
  // packets (font lists, PS tables, PRS information), each byte counted
  // once however many packets name it, none past the end of the file;
  // nothing where the file has no 6.0 index.
  std::optional<std::uint64_t> deleted_packet_bytes;
  std::optional<std::uint64_t> printer_data_bytes;
  std::vector<std::string> warnings;
  // The reader failed: its error number. Every other field is then
  // incomplete.
  int read_error = 0;
};

// "WordPerfect" for product type 1; empty for the others.
std::string_view ProductName(std::uint8_t product_type);
// "document", "macro", "setup" and the other file types WordPerfect
// writes in the header; empty for a number without a known meaning.
std::string_view FileTypeName(std::uint8_t file_type);

// Takes the inventory of a file of `size` bytes whose 16-byte `header` has
// been read; `in` reads the whole file (it is moved as needed). Reads the
// 6.0 index of every file of major version 2 and the 5.x summary of 5.x
// documents; never reads past `size` whatever the index claims.
FileInventory TakeInventory(ByteReader& in, const FileHeader& header, std::uint64_t size);

}  // namespace wp
