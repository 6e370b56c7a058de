// Rewriting a WordPerfect file, either to a new file or in place with a
// numbered backup, as the prefix stripper and the macro compactor do. The
// tool supplies its steps (check the header, plan from the index, write the
// new prefix); this skeleton opens, names, copies and reports.
//
// The new file is a ReplacementFile: written under a temporary name in the
// folder of its final name and flushed to disk before any name changes, so
// no failure leaves a document missing from its own name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/byte_stream.h"
#include "formats/index_area.h"
#include "runtime/failure.h"
#include "runtime/file.h"
#include "runtime/file_system.h"
#include "runtime/option_groups.h"

namespace wp {

struct RewriteSettings {
  std::string input_spec;   // expanded argument 1
  bool wildcard = false;    // the specification holds "*" or "?"
  std::string output_name;  // as typed; empty when none
  bool backup_mode = true;  // in place, with a numbered backup
  bool keep_backup = true;  // -K turns it off
  bool copy_time = false;   // output gets the input's date and time stamp
  char backup_letter = 'F';
  bool archive_only = false;  // -A
  bool tree = false;          // -E
};

// The command line shared by both tools: argument 1 the input, argument 2
// the output name unless it is an option group ("-..." or "/" followed by
// letters only, so that an absolute path is a name), option groups after
// that. The option letters K, A and E are read here (K, A, E must be among
// `known_letters`); the tool reads its own from the returned groups. An
// unknown letter or stray argument fails the run with "Command Line Error: ".
// `args` must not be empty (the caller shows its usage text first).
struct RewriteCommandLine {
  RewriteSettings settings;
  OptionGroups options;
};
Result<RewriteCommandLine> ParseRewriteCommandLine(std::span<const std::string> args,
                                                   std::string_view known_letters,
                                                   char backup_letter);

// The steps a tool supplies. One object serves a whole run; the plan of a
// file lives in it from Plan to the end of Write and is dropped by Reset.
class RewriteTool {
 public:
  virtual ~RewriteTool() = default;
  // `input` is open at its start. True to accept the file; on a skip the
  // tool writes its own line when it has one (the password line).
  virtual Result<bool> Check(const std::string& input_name, File& input) = 0;
  // Reads the index and decides what to write; false skips the file
  // without a line. Input/output errors and "Insufficient memory" may end
  // the run here: nothing has been changed on disk yet.
  virtual Result<bool> Plan(const std::string& input_name, File& input) = 0;
  // Writes header, index and packet data through `buffer`.
  virtual CopyStatus Write(ByteReader& input, ByteWriter& output,
                           std::span<std::uint8_t> buffer) = 0;
  // Whether the input's document area follows the new prefix.
  virtual bool DocumentAreaWanted() const = 0;
  virtual std::uint32_t InputDocumentAreaOffset() const = 0;
  // Drops the plan of the current file.
  virtual void Reset() = 0;
};

// Reads the index of `input` (standing just behind its header) for a
// rewriting tool: nothing when the file has no usable index (the tool then
// skips it); the run fails with "Insufficient memory" when it does not fit,
// and with an input/output error when the index is cut short or a read
// fails.
Result<std::optional<PacketIndex>> ReadIndexForRewrite(const std::string& input_name, File& input,
                                                       const FileHeader& header,
                                                       ExtensionMode mode);

// True when the name exists and is neither a directory nor a volume label.
bool FileExists(FileSystem& fs, const std::string& name);

// The first of directory + name + "." + letter + "01".."99" (the extension
// of the input dropped) that does not exist, or nothing when all 99 do.
std::optional<std::string> FindBackupName(FileSystem& fs, const std::string& input_name,
                                          char letter);

// Rewrites one file. False when the file got a failure line ("Cannot
// ..."); skips and successes give true. Errors that no line covers fail the
// run; the temporary file is gone by then and the input is untouched.
Result<bool> RewriteFile(FileSystem& fs, const RewriteSettings& settings, RewriteTool& tool,
                         const std::string& input_name);

// The whole run after the command line: every file of the specification
// (through CollectAndProcess with wildcards, after the single-file test
// "Problem with file " without), then "DONE" on the console. Gives the
// exit status: 1 when some file got a failure line, else 0.
Result<int> RunRewrite(FileSystem& fs, const RewriteSettings& settings, RewriteTool& tool);

}  // namespace wp
