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
// Characters of a name typed at the prompt (its field shows 60).
inline constexpr std::size_t kDumpNameMax = 255;

struct DumpResult {
  enum class Status { kWritten, kOpenFailed, kWriteFailed } status = Status::kWritten;
  int error = 0;
};

// Writes the rows of `page` to `path`: at its end when `append`, otherwise
// into a file created or emptied.
DumpResult WriteScreenDump(const ScreenPage& page, const std::string& path, bool append);

// The dialogue of key D: "FileName: " with `dump_name` offered; an empty
// entry or Esc writes nothing. The name is kept expanded; when the file
// exists, "Append to file?" (Y the default; Esc cancels the dump, so that
// nothing is replaced without a yes or no). A file that cannot be opened
// gives two beeps and "Error opening file " with the name for 750 ms.
// Returns the result of writing; kWriteFailed ends the program.
DumpResult DumpScreen(ViewSurface& surface, FileSystem& fs, std::string& dump_name,
                      const ScreenPage& page);

}  // namespace wp::quorvel
