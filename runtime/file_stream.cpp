#include "runtime/file_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "runtime/terminal_text.h"

namespace wp {

std::ptrdiff_t FileWriter::CopyDirect(ByteReader& in, std::uint64_t size) {
  auto* reader = dynamic_cast<FileReader*>(&in);
  if (reader == nullptr || direct_unavailable_) return kNoDirectCopy;
  const std::size_t chunk =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, std::uint64_t{1} << 30));
  for (;;) {
    const ssize_t n =
        ::copy_file_range(reader->file().fd(), nullptr, file_.fd(), nullptr, chunk, 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF || errno == EPERM) {
      direct_unavailable_ = true;
      return kNoDirectCopy;
    }
    last_error_ = errno;
    return -1;
  }
}

Result<bool> ReadHeader(File& file, const std::string& name, FileHeader& header) {
  std::uint8_t raw[kFileHeaderSize];
  const std::ptrdiff_t got = file.Read(raw);
  if (got < 0) return IoFailure(name, file.last_error());
  return ReadFileHeader(ByteSpan(raw, static_cast<std::size_t>(got)), header) == kFileHeaderSize;
}

Result<IndexReadResult> ReadIndex(FileReader& reader, const std::string& name,
                                  const FileHeader& header, ExtensionMode mode, ReadStyle style) {
  IndexReadResult read = ReadPacketIndex(reader, header, mode, style);
  if (read.status == IndexStatus::kInsufficientMemory) return FatalFailure("Insufficient memory");
  if (read.status == IndexStatus::kReadFailed) return IoFailure(name, reader.last_error());
  return read;
}

void ShowPasswordProtected(const std::string& name) {
  WriteTextLine(stdout, name + " is password protected -- no processing");
}

}  // namespace wp
