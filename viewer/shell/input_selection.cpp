#include "viewer/shell/input_selection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/file_sets.h"

namespace wp::quorvel {
namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A folder named by the form of the specification alone.
bool NamesFolderByForm(std::string_view spec) {
  return spec == "." || spec == ".." || spec.back() == '/' || EndsWith(spec, "/.") ||
         EndsWith(spec, "/..");
}

std::string WithSlash(std::string_view folder) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out.push_back('/');
  return out;
}

// Doubled slashes reduced to one, as the toolkit cleaned arguments.
std::string Clean(std::string_view spec) {
  std::string out;
  for (char c : spec) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

// Reads into `buffer` at the reader's position; -1 on failure.
std::ptrdiff_t ReadBlock(ByteReader& reader, std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const std::ptrdiff_t got = reader.Read(buffer.subspan(filled));
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<std::ptrdiff_t>(filled);
}

}  // namespace

CheckedSpec CheckFileSpec(FileSystem& fs, std::string_view spec) {
  CheckedSpec out;
  const std::string cleaned = Clean(TrimBlanks(spec));
  if (cleaned.empty()) return out;
  if (NamesFolderByForm(cleaned)) {
    out.valid = true;
    out.directory = WithSlash(cleaned);
    out.mask = out.directory + "*.*";
    return out;
  }
  const PathParts parts = SplitPath(cleaned);
  if (const auto entry = fs.Stat(cleaned)) {
    out.valid = true;
    if ((entry->attributes & kAttrDirectory) != 0) {
      out.directory = WithSlash(cleaned);
      out.mask = out.directory + "*.*";
    } else {
      out.directory = parts.directory;
      out.mask = cleaned;
    }
    return out;
  }
  // Nothing of that name: only a wildcard makes it a specification.
  if (!HasWildcard(parts.name + parts.extension)) return out;
  out.valid = true;
  out.directory = parts.directory;
  out.mask = cleaned;
  return out;
}

std::vector<std::string> MatchingFiles(FileSystem& fs, const CheckedSpec& spec) {
  std::vector<std::string> names;
  if (!spec.valid) return names;
  const PathParts parts = SplitPath(spec.mask);
  const std::string pattern = parts.name + parts.extension;
  if (!HasWildcard(pattern)) {
    // One existing file, named as given (its name may hold a "*" or "?"
    // only through a folder part, which is never searched).
    const auto entry = fs.Stat(spec.mask);
    if (entry && (entry->attributes & kAttrDirectory) == 0) names.push_back(spec.mask);
    return names;
  }
  for (const DirEntry& entry : SearchDirectory(fs, spec.directory, pattern, 0)) {
    names.push_back(spec.directory + entry.name);
  }
  return names;
}

std::optional<std::uint64_t> FindNextDocument(ByteReader& reader, std::uint64_t from,
                                              bool& failed) {
  failed = false;
  if (!reader.Seek(from)) {
    failed = true;
    return std::nullopt;
  }
  // Three bytes of the block before are kept in front of each new block.
  constexpr std::size_t kKeep = sizeof kSignature - 1;
  std::array<std::uint8_t, kKeep + kScanBlockSize> buffer{};
  std::size_t carried = 0;
  std::uint64_t carried_offset = from;  // stream offset of buffer[0]
  for (;;) {
    const std::ptrdiff_t got =
        ReadBlock(reader, std::span(buffer.data() + carried, kScanBlockSize));
    if (got < 0) {
      failed = true;
      return std::nullopt;
    }
    const std::size_t n = carried + static_cast<std::size_t>(got);
    const auto begin = buffer.begin();
    const auto it = std::search(begin, begin + static_cast<std::ptrdiff_t>(n),
                                std::begin(kSignature), std::end(kSignature));
    if (it != begin + static_cast<std::ptrdiff_t>(n)) {
      return carried_offset + static_cast<std::uint64_t>(it - begin);
    }
    if (static_cast<std::size_t>(got) < kScanBlockSize) return std::nullopt;
    const std::size_t keep = std::min(n, kKeep);
    std::memmove(buffer.data(), buffer.data() + n - keep, keep);
    carried_offset += n - keep;
    carried = keep;
  }
}

std::uint64_t NextDocumentOffset(const StreamWindow& window, std::uint64_t start,
                                 std::uint64_t stream_size, bool read_whole) {
  if (window.next_document_found) return window.next_document_offset;
  // A document area said to begin past the end of the stream: the window
  // read nothing, and what follows this document was never searched.
  if (window.stream_end > stream_size) return start + sizeof kSignature;
  if (read_whole) return stream_size;
  const std::uint64_t searched = window.stream_end > 3 ? window.stream_end - 3 : 0;
  return std::max(start + sizeof kSignature, searched);
}

PipedResult DrivePipedInput(ByteReader& reader, const VisitPiped& visit) {
  PipedResult result;
  std::uint64_t from = 0;
  bool any = false;
  for (;;) {
    bool failed = false;
    const auto start = FindNextDocument(reader, from, failed);
    if (failed) {
      result.status = PipedResult::Status::kReadFailed;
      result.error = reader.last_error();
      return result;
    }
    if (!start) {
      if (!any) result.status = PipedResult::Status::kNoDocument;
      return result;
    }
    any = true;
    const PipedVisit visited = visit(*start);
    if (visited.stop) return result;
    // Always onwards, so that the walk ends on any input.
    from = std::max(visited.next_document_offset, *start + 1);
  }
}

PipedStream OpenPipedInput() {
  PipedStream out;
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) != 0 || S_ISDIR(st.st_mode)) return out;
  if (S_ISREG(st.st_mode) && ::lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0) {
    out.file = File(STDIN_FILENO, /*owned=*/false);
    out.status = PipedStream::Status::kReady;
    return out;
  }
  // A pipe or a device: copy it to a file without a name.
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string templ = folder + "/quorvel-XXXXXX";
    fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(templ.c_str());
  }
  if (fd < 0) {
    out.status = PipedStream::Status::kCopyFailed;
    out.error = errno;
    return out;
  }
  out.file = File(fd);
  File in(STDIN_FILENO, /*owned=*/false);
  std::array<std::uint8_t, 65536> buffer{};
  for (;;) {
    const std::ptrdiff_t got = in.Read(buffer);
    if (got < 0) {
      out.status = PipedStream::Status::kCopyFailed;
      out.error = in.last_error();
      return out;
    }
    if (got == 0) break;
    if (!out.file.Write(std::span(buffer.data(), static_cast<std::size_t>(got)))) {
      out.status = PipedStream::Status::kCopyFailed;
      out.error = out.file.last_error();
      return out;
    }
  }
  if (!out.file.Seek(0)) {
    out.status = PipedStream::Status::kCopyFailed;
    out.error = out.file.last_error();
    return out;
  }
  out.status = PipedStream::Status::kReady;
  return out;
}

bool StandardInputIsPiped() {
  return ::isatty(STDIN_FILENO) == 0;
}

bool StandardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) != 0;
}

}  // namespace wp::quorvel
