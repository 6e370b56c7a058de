// Dremlock, the macro compactor: keeps the packets that make a WordPerfect
// 6.0 macro run and its document summary, drops every other entry (the
// rest are renumbered) and the header extension, and keeps the source text
// only on request.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_header.h"
#include "formats/index_area.h"
#include "runtime/rewrite.h"

namespace wp::dremlock {

struct CompactOptions {
  bool running = true;          // keep types 10, 19, 20; -N clears it
  bool keep_source = false;     // copy the document area; -S, and -N too
  bool delete_summary = false;  // drop type 18; -U
};

// The option letters of a command line, already parsed, as settings; N's
// effect on the source text does not depend on the letters' order.
CompactOptions OptionsFromLetters(const OptionGroups& letters);

// Keep or drop for each entry.
std::vector<EntryChoice> KeepPlan(const PacketIndex& index, const CompactOptions& options);

class MacroCompactor : public RewriteTool {
 public:
  explicit MacroCompactor(const CompactOptions& options) : options_(options) {}
  Result<bool> Check(const std::string& input_name, File& input) override;
  Result<bool> Plan(const std::string& input_name, File& input) override;
  CopyStatus Write(ByteReader& input, ByteWriter& output, std::span<std::uint8_t> buffer) override;
  bool DocumentAreaWanted() const override { return options_.keep_source; }
  std::uint32_t InputDocumentAreaOffset() const override { return header_.document_area_offset; }
  void Reset() override;

 private:
  CompactOptions options_;
  FileHeader header_;
  PacketIndex index_;
  std::vector<EntryChoice> selection_;
};

// The usage text, shown when the program is started without arguments
// and for --help.
std::span<const std::string_view> UsageLines();

// The whole program after the banner; returns the exit status.
int Run(FileSystem& fs, std::span<const std::string> args);

}  // namespace wp::dremlock
