#include "tools/macro-compactor/macro_compactor.h"

#include <cerrno>
#include <string_view>

#include "runtime/console.h"
#include "runtime/file_stream.h"

namespace wp::dremlock {
namespace {

constexpr std::string_view kUsage[] = {
    "Usage: Dremlock Infile [Outfile] [-Option] .. [-Option]",
    "          Infile:  WP60 Macro. May include wildcards",
    "          Outfile:  Crushed macro - not used with wildcard input",
    "           If no outfile, output written to Infile, backup created",
    "          Options: (format: e.g., -K -T or,  e.g., -KT)",
    "           -K kills the backup if no outfile specified",
    "           -T output gets new time and date",
    "           -A process wildcard files only if archive bit set",
    "           -E process wildcard through directory trEE",
    "           -S preserve Source text",
    "           -U delete document sUmmary",
    "           -N Non-running macro (output is source only)",
};

bool IsRunPacket(std::uint8_t type) {
  return type == kPacketMacroRun || type == kPacketMacroRun2 || type == kPacketMacroRun3;
}

}  // namespace

CompactOptions OptionsFromLetters(const OptionGroups& letters) {
  CompactOptions o;
  o.running = !letters.Has('N');
  o.keep_source = letters.Has('S') || letters.Has('N');
  o.delete_summary = letters.Has('U');
  return o;
}

std::vector<EntryChoice> KeepPlan(const PacketIndex& index, const CompactOptions& options) {
  std::vector<EntryChoice> choices;
  choices.reserve(index.entries.size());
  for (const IndexEntry& e : index.entries) {
    const bool keep = (options.running && IsRunPacket(e.type)) ||
                      (!options.delete_summary && e.type == kPacketSummary);
    choices.push_back(keep ? EntryChoice::kKeep : EntryChoice::kDrop);
  }
  return choices;
}

Result<bool> MacroCompactor::Check(const std::string& input_name, File& input) {
  Result<bool> whole = ReadHeader(input, input_name, header_);
  if (!whole.ok()) return whole;
  if (!*whole || NameVersion(header_).generation != WpGeneration::kWp6 || !IsWpDocument(header_)) {
    return false;
  }
  if (IsPasswordProtected(header_)) {
    ShowPasswordProtected(input_name);
    return false;
  }
  return true;
}

Result<bool> MacroCompactor::Plan(const std::string& input_name, File& input) {
  Result<std::optional<PacketIndex>> index =
      ReadIndexForRewrite(input_name, input, header_, ExtensionMode::kSkip);
  if (!index.ok()) return index.failure();
  // Without a run packet the file is no macro.
  if (!index->has_value() || !FindPacket(**index, kPacketMacroRun)) return false;
  index_ = std::move(**index);
  selection_ = KeepPlan(index_, options_);
  // Entries that share their bytes would multiply them in the output: the
  // file is damaged, and nothing has been written yet.
  const std::int64_t length = input.Size();
  if (length < 0) return IoFailure(input_name, input.last_error());
  if (KeptDataSize(index_, selection_) > static_cast<std::uint64_t>(length)) {
    return DamagedFile(input_name, "its packets hold more than the whole file");
  }
  return true;
}

CopyStatus MacroCompactor::Write(ByteReader& input, ByteWriter& output,
                                 std::span<std::uint8_t> buffer) {
  FileHeader out = header_;
  if (!options_.keep_source) out.file_type = kFileTypeMacroNoSource;
  return WriteCompactPrefix(input, output, out, index_, selection_, ExtensionHandling::kDrop,
                            buffer)
      .status;
}

void MacroCompactor::Reset() {
  index_ = PacketIndex{};
  selection_.clear();
}

std::span<const std::string_view> UsageLines() {
  return kUsage;
}

int Run(FileSystem& fs, std::span<const std::string> args) {
  if (args.empty()) UsageExit(kUsage);
  Result<RewriteCommandLine> line = ParseRewriteCommandLine(args, "KTAESUN", 'M');
  if (!line.ok()) FatalExit(line.failure());
  line->settings.copy_time = !line->options.Has('T');
  MacroCompactor tool(OptionsFromLetters(line->options));
  const Result<int> status = RunRewrite(fs, line->settings, tool);
  if (!status.ok()) FatalExit(status.failure());
  return *status;
}

}  // namespace wp::dremlock
