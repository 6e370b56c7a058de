// TOLPAN, the prefix stripper: blanks unwanted packets of WordPerfect 6.0
// documents and setup files (type 0, size 0, no data) while every entry
// keeps its place, so packet numbers stay valid.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_header.h"
#include "formats/index_area.h"
#include "runtime/rewrite.h"

namespace wp::tolpan {

struct StripOptions {
  bool strip_ps_table = true;     // types 33, 41; -B or -P keep them
  bool strip_font_list = true;    // types 32, 34; -L or -P keep them
  bool keep_prs_info = false;     // type 35; -R or -P keep it
  bool strip_styles = false;      // types 48, 49; -S
  bool strip_summary = false;     // type 18; -U
  bool strip_dictionary = false;  // type 5 whose data begin with the word 1; -C
  bool deleted_only = false;      // -D: only type 0
};

// The choice for every entry of `index`. `first_words` holds, for each
// entry, the first 16-bit word of its data when the plan needed it (type 5
// with strip_dictionary), else anything.
std::vector<EntryChoice> StripPlan(const PacketIndex& index, const StripOptions& options,
                                   bool strip_styles_here, bool deleted_only_here,
                                   std::span<const std::uint16_t> first_words);

class PrefixStripper : public RewriteTool {
 public:
  explicit PrefixStripper(const StripOptions& options) : options_(options) {}
  Result<bool> Check(const std::string& input_name, File& input) override;
  Result<bool> Plan(const std::string& input_name, File& input) override;
  CopyStatus Write(ByteReader& input, ByteWriter& output, std::span<std::uint8_t> buffer) override;
  bool DocumentAreaWanted() const override { return !setup_file_; }
  std::uint32_t InputDocumentAreaOffset() const override { return header_.document_area_offset; }
  void Reset() override;

 private:
  StripOptions options_;
  FileHeader header_;
  bool setup_file_ = false;
  bool strip_styles_here_ = false;
  PacketIndex index_;
  std::vector<EntryChoice> selection_;
};

// The usage text, shown when the program is started without arguments
// and for --help.
std::span<const std::string_view> UsageLines();

// The whole program after the banner; returns the exit status.
int Run(FileSystem& fs, std::span<const std::string> args);

}  // namespace wp::tolpan
