#include "runtime/file_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "runtime/console.h"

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

bool ReadHeaderOrExit(File& file, const std::string& name, FileHeader& header) {
  std::uint8_t raw[kFileHeaderSize];
  const std::ptrdiff_t got = file.Read(raw);
  if (got < 0) IoErrorExit(name, file.last_error());
  return ReadFileHeader(ByteSpan(raw, static_cast<std::size_t>(got)), header) == kFileHeaderSize;
}

}  // namespace wp
