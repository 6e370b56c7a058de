#include "viewer/shell/screen_dump.h"

#include <fcntl.h>

#include <cerrno>

#include "runtime/file.h"
#include "runtime/file_sets.h"
#include "runtime/rewrite.h"
#include "viewer/shell/line_editor.h"

namespace wp::quorvel {
namespace {

bool OpenForAppending(const std::string& path, File& file) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  file = File(fd);
  return true;
}

}  // namespace

DumpResult WriteScreenDump(const ScreenPage& page, const std::string& path, bool append) {
  DumpResult result;
  File file;
  const bool opened = append ? OpenForAppending(path, file) : OpenForWriting(path, file);
  if (!opened) {
    result.status = DumpResult::Status::kOpenFailed;
    result.error = errno;
    return result;
  }
  std::string text;
  for (int r = 1; r <= page.rows(); ++r) {
    AppendTrimmedUtf8(ReadRow(page, r), text);
    text += "\r\n";
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (!file.Write(std::span(bytes, text.size())) || !file.Close()) {
    result.status = DumpResult::Status::kWriteFailed;
    result.error = file.last_error();
  }
  return result;
}

DumpResult DumpScreen(ViewSurface& surface, FileSystem& fs, std::string& dump_name,
                      const ScreenPage& page) {
  surface.ClearStatus();
  std::string entry = dump_name;
  if (!ReadString(surface, PromptPlace{1, 1, 60}, kFileNamePrompt, entry, kDumpNameMax) ||
      entry.empty()) {
    return {};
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
        return {};
    }
  }
  const DumpResult result = WriteScreenDump(page, dump_name, append);
  if (result.status == DumpResult::Status::kOpenFailed) {
    surface.Beep();
    surface.Beep();
    surface.ShowMessage(std::string(kErrorOpening) + dump_name, true);
  }
  return result;
}

}  // namespace wp::quorvel
