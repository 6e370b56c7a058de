#include "tools/prefix-stripper/prefix_stripper.h"

#include <cerrno>
#include <string_view>

#include "runtime/console.h"
#include "runtime/file_stream.h"
#include "runtime/option_groups.h"

namespace wp::tolpan {
namespace {

constexpr std::string_view kUsage[] = {
    "Usage: TOLPAN Infile [Outfile] [-Option] .. [-Option]",
    "          Infile:  WP60 Doc or SET. May include wildcards",
    "          Outfile:  new, fixed file - not used with wildcard input",
    "           If no outfile, output written to Infile, backup created",
    "          Options: (format: e.g., -K -T or,  e.g., -KT)",
    "           -K kills the backup if no outfile specified",
    "           -T output gets time and date of input file",
    "           -A process wildcard files only if archive bit set",
    "           -E process wildcard through directory trEE",
    "          Other options matter only if input file is document",
    "           -P  keep Printer information (= -BLR)",
    "               No Strip Options (i.e., do not strip this item):",
    "           -B  PS taBle  -L font List -R pRs file information",
    "               Strip Options:             -S Styles",
    "           -D  Deleted packages only (implies P and not CUS)",
    "           -U  document sUmmary           -C doc diCtionary",
};

bool Blanked(std::uint8_t type, const StripOptions& o, bool strip_styles_here,
             std::uint16_t first_word) {
  switch (type) {
    case kPacketDeleted:
      return true;
    case kPacketDictionary:
      return o.strip_dictionary && first_word == 1;
    case kPacketSummary:
      return o.strip_summary;
    case kPacketFontList:
    case kPacketFontList2:
      return o.strip_font_list;
    case kPacketPsTable:
    case kPacketPsTable2:
      return o.strip_ps_table;
    case kPacketPrsInfo:
      return !o.keep_prs_info;
    case kPacketStyles:
    case kPacketStyles2:
      return strip_styles_here;
    default:
      return false;
  }
}

}  // namespace

std::vector<EntryChoice> StripPlan(const PacketIndex& index, const StripOptions& options,
                                   bool strip_styles_here, bool deleted_only_here,
                                   std::span<const std::uint16_t> first_words) {
  std::vector<EntryChoice> choices(index.entries.size(), EntryChoice::kKeep);
  for (std::size_t k = 0; k < index.entries.size(); ++k) {
    const std::uint8_t type = index.entries[k].type;
    const std::uint16_t word = k < first_words.size() ? first_words[k] : 0;
    const bool blank = deleted_only_here ? type == kPacketDeleted
                                         : Blanked(type, options, strip_styles_here, word);
    if (blank) choices[k] = EntryChoice::kBlank;
  }
  return choices;
}

Result<bool> PrefixStripper::Check(const std::string& input_name, File& input) {
  Result<bool> whole = ReadHeader(input, input_name, header_);
  if (!whole.ok() || !*whole) return whole;
  const bool document = IsWpDocument(header_);
  setup_file_ = !document && HasWpSignature(header_) && header_.file_type == kFileTypeSetup;
  if (!document && !setup_file_) return false;
  if (document && IsPasswordProtected(header_)) {
    ShowPasswordProtected(input_name);
    return false;
  }
  if (NameVersion(header_).generation != WpGeneration::kWp6) return false;
  const std::int64_t length = input.Size();
  if (length < 0) return IoFailure(input_name, input.last_error());
  // A style library has no text: its styles are its reason to exist.
  strip_styles_here_ =
      options_.strip_styles &&
      !(document && length - static_cast<std::int64_t>(header_.document_area_offset) < 2);
  return true;
}

Result<bool> PrefixStripper::Plan(const std::string& input_name, File& input) {
  Result<std::optional<PacketIndex>> index =
      ReadIndexForRewrite(input_name, input, header_, ExtensionMode::kRead);
  if (!index.ok()) return index.failure();
  if (!index->has_value()) return false;
  index_ = std::move(**index);
  const bool deleted_only = options_.deleted_only || setup_file_;
  std::vector<std::uint16_t> first_words(index_.entries.size(), 0);
  if (!deleted_only && options_.strip_dictionary) {
    for (std::size_t k = 0; k < index_.entries.size(); ++k) {
      const IndexEntry& e = index_.entries[k];
      if (e.type != kPacketDictionary) continue;
      std::uint8_t word[4];
      if (!input.Seek(e.offset)) return IoFailure(input_name, input.last_error());
      const std::ptrdiff_t got = input.Read(word);
      if (got < 0) return IoFailure(input_name, input.last_error());
      // The dictionary's data must be there to be judged.
      if (got < 2) return DamagedFile(input_name, "its dictionary runs past its end");
      first_words[k] = GetLe16(word, 0);
    }
  }
  selection_ = StripPlan(index_, options_, strip_styles_here_, deleted_only, first_words);
  // Entries that share their bytes would multiply them in the output: the
  // file is damaged, and nothing has been written yet.
  const std::int64_t length = input.Size();
  if (length < 0) return IoFailure(input_name, input.last_error());
  if (KeptDataSize(index_, selection_) > static_cast<std::uint64_t>(length)) {
    return DamagedFile(input_name, "its packets hold more than the whole file");
  }
  return true;
}

CopyStatus PrefixStripper::Write(ByteReader& input, ByteWriter& output,
                                 std::span<std::uint8_t> buffer) {
  return WriteCompactPrefix(input, output, header_, index_, selection_, ExtensionHandling::kAdjust,
                            buffer)
      .status;
}

void PrefixStripper::Reset() {
  index_ = PacketIndex{};
  selection_.clear();
  setup_file_ = false;
  strip_styles_here_ = false;
}

std::span<const std::string_view> UsageLines() {
  return kUsage;
}

int Run(FileSystem& fs, std::span<const std::string> args) {
  if (args.empty()) UsageExit(kUsage);
  Result<RewriteCommandLine> line = ParseRewriteCommandLine(args, "KTAEPBLRSDUC", 'F');
  if (!line.ok()) FatalExit(line.failure());
  const OptionGroups& o = line->options;
  line->settings.copy_time = o.Has('T');
  StripOptions strip;
  strip.strip_ps_table = !(o.Has('B') || o.Has('P'));
  strip.strip_font_list = !(o.Has('L') || o.Has('P'));
  strip.keep_prs_info = o.Has('R') || o.Has('P');
  strip.strip_styles = o.Has('S');
  strip.strip_summary = o.Has('U');
  strip.strip_dictionary = o.Has('C');
  strip.deleted_only = o.Has('D');
  PrefixStripper tool(strip);
  const Result<int> status = RunRewrite(fs, line->settings, tool);
  if (!status.ok()) FatalExit(status.failure());
  return *status;
}

}  // namespace wp::tolpan
