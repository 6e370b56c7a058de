// Which files the viewer shows and in what order: file specifications of
// the command line (wildcards, folders) and documents piped into standard
// input, split at each file signature.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/stream_window.h"
#include "runtime/file.h"
#include "runtime/file_system.h"

namespace wp::quorvel {

inline constexpr std::string_view kBadSpec = "Error in input file specification ";
inline constexpr std::string_view kPipedName = "(piped or redirected)";
inline constexpr std::string_view kNothingPiped = "Nothing piped";
inline constexpr std::string_view kNoWpFilesPiped = "No readable WP files piped";

// A file specification after the check: the mask to search and its folder
// ("" for the current one, otherwise ending with "/").
struct CheckedSpec {
  bool valid = false;
  std::string mask;
  std::string directory;
};

// The file-specification check. A folder (by its form: "." or "..", a
// trailing "/", "/." or "/..", or an existing folder) gives every file in
// it; an existing file gives itself; a specification with a wildcard is
// taken as it is. A name without wildcard that does not exist is invalid,
// and so is an empty specification.
CheckedSpec CheckFileSpec(FileSystem& fs, std::string_view spec);

// The files a checked specification names, in name order: ordinary and
// read-only files only (no folders, no hidden names).
std::vector<std::string> MatchingFiles(FileSystem& fs, const CheckedSpec& spec);

// Piped input. Documents follow one another in one stream; a document
// begins at the signature FF 57 50 43 and runs to the next one.
inline constexpr std::size_t kScanBlockSize = 20000;
inline constexpr std::uint8_t kSignature[4] = {0xFF, 0x57, 0x50, 0x43};

// Stream offset of the first signature at or after `from`, or nothing when
// the stream has none. A signature that straddles two blocks read is found
// too. `failed` is set when the reader refuses a seek or a read.
std::optional<std::uint64_t> FindNextDocument(ByteReader& reader, std::uint64_t from, bool& failed);

// How a piped document went, as the driver needs to know it.
struct PipedVisit {
  // Stream offset at which the next document is expected: the next
  // signature when it was met, otherwise any offset not before the
  // document's own start + 4 (the driver scans on from there).
  std::uint64_t next_document_offset = 0;
  bool stop = false;  // an input/output failure ends the whole input
};
using VisitPiped = std::function<PipedVisit(std::uint64_t document_start)>;

struct PipedResult {
  enum class Status { kDone, kNoDocument, kReadFailed } status = Status::kDone;
  int error = 0;
};

// Where the next document of the piped stream is looked for once `window`
// has read (part of) the document that begins at `start`: every byte the
// window read was searched for the next signature, so at that signature
// when it was met; at the end of the stream when the document was read to
// its end; otherwise behind the bytes searched (at least start + 4).
std::uint64_t NextDocumentOffset(const StreamWindow& window, std::uint64_t start,
                                 std::uint64_t stream_size, bool read_whole);

// Walks the piped stream: `visit` is called with the start of each
// document in stream order and tells where the next one is expected; when
// no signature stands there, the driver scans on for one.
PipedResult DrivePipedInput(ByteReader& reader, const VisitPiped& visit);

// Standard input as a positionable stream: stdin itself when it can be
// positioned (a file), else a copy in an unnamed temporary file.
struct PipedStream {
  enum class Status { kReady, kNothingPiped, kCopyFailed } status = Status::kNothingPiped;
  int error = 0;
  File file;
};
PipedStream OpenPipedInput();

// Standard input is not a terminal.
bool StandardInputIsPiped();
// Standard output is a terminal.
bool StandardOutputIsTerminal();

}  // namespace wp::quorvel
