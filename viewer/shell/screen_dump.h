// Key D: the page on the screen written to a text file named by the user,
// appended to it or replacing it. Every row of the page goes in, the whole
// page width, trailing blanks removed, as UTF-8 with lines ending "\r\n".
#pragma once

#include <string>
#include <string_view>

#include "runtime/file_system.h"
#include "viewer/render/screen_page.h"
#include "viewer/shell/view_surface.h"

namespace wp::quorvel {

inline constexpr std::string_view kFileNamePrompt = "FileName: ";
inline constexpr std::string_view kAppendQuestion = "Append to file?";
inline constexpr std::string_view kErrorOpening = "Error opening file ";
inline constexpr std::string_view kErrorWriting = "Error writing file ";
// Characters of a name typed at the prompt (its field shows 60).
inline constexpr std::size_t kDumpNameMax = 255;

struct DumpResult {
  enum class Status { kWritten, kCancelled, kOpenFailed, kWriteFailed } status = Status::kWritten;
  int error = 0;
};

// Writes the rows of `page` to `path`: at its end when `append`; otherwise
// into a new file beside it that replaces it once whole, so that a failure
// leaves the old file as it was. A named pipe or a device is written
// directly; neither open waits for the reader of a pipe (one that nobody
// reads fails to open).
DumpResult WriteScreenDump(const ScreenPage& page, const std::string& path, bool append);

// "Error writing file NAME: reason", the name shortened to fit the status
// line.
std::string WriteFailureMessage(const std::string& name, int error);

// The dialogue of key D: "FileName: " with `dump_name` offered; an empty
// entry or Esc writes nothing. The name is kept expanded; when the file
// exists, "Append to file?" (Y the default; Esc cancels the dump, so that
// nothing is replaced without a yes or no). A file that cannot be opened
// gives two beeps and "Error opening file " with the name for 750 ms; one
// that fails while it is written gives two beeps and WriteFailureMessage on
// the status line. Either way the reader stays where they were.
DumpResult DumpScreen(ViewSurface& surface, FileSystem& fs, std::string& dump_name,
                      const ScreenPage& page);

}  // namespace wp::quorvel
