/*
 * Turns the page on the screen into UTF-8 text and stores it under a name typed by the user.
 * DumpScreen holds the dialogue and reports what went wrong, while WriteScreenDump does the
 * writing without touching the surface; the outcome passes between them as a DumpResult carrying
 * an errno value. Appending writes straight into the opened file, replacing goes through a
 * ReplacementFile that is committed only after the whole text was written.
 */
#include "viewer/shell/screen_dump.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "runtime/file.h"
#include "runtime/file_sets.h"
#include "runtime/replacement_file.h"
#include "runtime/rewrite.h"
#include "runtime/terminal_text.h"
#include "viewer/shell/line_editor.h"

namespace wp::quorvel {
namespace {

// Opens `path` to add at its end without waiting for the reader of a named
// pipe (one that nobody reads fails at once, as ENXIO); a name that holds
// no file yet gets a new one.
bool OpenForAppending(const std::string& path, File& file) {
  if (OpenWithoutWaiting(path, O_WRONLY | O_APPEND, file)) return true;
  if (errno != ENOENT) return false;
  // Without O_EXCL a file created by someone else between the two opens is accepted too, and
  // O_NONBLOCK keeps a pipe that turned up in that gap from holding the viewer.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  file = File(fd);
  // Not waiting was wanted for the open alone. The flag is cleared so that a later write to a slow
  // reader waits instead of failing with EAGAIN.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    // Closing may change errno, and WriteScreenDump reads errno after a false return, so the cause
    // is carried across the close.
    const int error = errno;
    file.Close();
    errno = error;
    return false;
  }
  return true;
}

std::string PageText(const ScreenPage& page) {
  std::string text;
  for (int r = 1; r <= page.rows(); ++r) {
    AppendRowUtf8(page, r, text);
    text += "\r\n";
  }
  return text;
}

}  // namespace

DumpResult WriteScreenDump(const ScreenPage& page, const std::string& path, bool append) {
  DumpResult result;
  const std::string text = PageText(page);
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (append) {
    File file;
    if (!OpenForAppending(path, file)) return {DumpResult::Status::kOpenFailed, errno};
    // Some write errors are reported only by the close, so it is part of the test; after a failed
    // Write it is skipped.
    if (!file.Write(bytes) || !file.Close()) {
      result.status = DumpResult::Status::kWriteFailed;
      result.error = file.last_error();
    }
    return result;
  }
  // A new file beside the old one, renamed into place once it is whole; a
  // device or a named pipe is written directly, opened without waiting.
  ReplacementFile replacement;
  ReplacementOptions options;
  options.follow_link = true;
  options.write_into_special = true;
  if (!replacement.Create(path, options)) return {DumpResult::Status::kOpenFailed, errno};
  if (!replacement.file().Write(bytes)) {
    result.status = DumpResult::Status::kWriteFailed;
    // The error is fetched before Discard gives up the file it belongs to.
    result.error = replacement.file().last_error();
    replacement.Discard();
    return result;
  }
  const Status committed = replacement.Commit();
  if (!committed.ok()) {
    result.status = DumpResult::Status::kWriteFailed;
    result.error = committed.failure().error_number;
  }
  return result;
}

DumpResult DumpScreen(ViewSurface& surface, FileSystem& fs, std::string& dump_name,
                      const ScreenPage& page) {
  surface.ClearStatus();
  // The prompt edits a copy, so Esc or an empty entry leaves the name offered next time unchanged.
  std::string entry = dump_name;
  if (!ReadString(surface, PromptPlace{1, 1, 60}, kFileNamePrompt, entry, kDumpNameMax) ||
      entry.empty()) {
    return {DumpResult::Status::kCancelled, 0};
  }
  dump_name = ExpandPath(entry);
  bool append = false;
  if (FileExists(fs, dump_name)) {
    surface.ClearStatus();
    switch (AskYesNo(surface, 1, 1, kAppendQuestion, /*default_yes=*/true)) {
      case Answer::kYes:
        append = true;
        break;
      case Answer::kNo:
        break;
      case Answer::kEscaped:
        return {DumpResult::Status::kCancelled, 0};
    }
  }
  const DumpResult result = WriteScreenDump(page, dump_name, append);
  switch (result.status) {
    case DumpResult::Status::kWritten:
    case DumpResult::Status::kCancelled:
      break;
    case DumpResult::Status::kOpenFailed:
      surface.Beep();
      surface.Beep();
      surface.ShowMessage(std::string(kErrorOpening) + dump_name, true);
      break;
    case DumpResult::Status::kWriteFailed:
      surface.Beep();
      surface.Beep();
      surface.ShowStatus(WriteFailureMessage(dump_name, result.error));
      break;
  }
  return result;
}

std::string WriteFailureMessage(const std::string& name, int error) {
  // The name is shortened first and escaped afterwards, so the shortening cannot cut through an
  // escaped character.
  return std::string(kErrorWriting) + EscapeForTerminal(ShortenMiddle(name, 40)) + ": " +
         std::strerror(error);
}

}  // namespace wp::quorvel
