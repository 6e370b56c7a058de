/*
 * Copies bytes between two open files inside the system, and turns failed header and index reads
 * into failures that name the file. CopyDirect tries a splice through a pipe kept by the writer,
 * then copy_file_range, and otherwise answers kNoDirectCopy. Both ways use and advance the files'
 * own positions, so successive calls continue where the last one stopped.
 */
#include "runtime/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "runtime/terminal_text.h"

namespace wp {

namespace {

// True when the current positions of the two files lie at different
// places within a memory page; false when they cannot be told.
bool PositionsMisaligned(int from, int to) {
  const long page = ::sysconf(_SC_PAGESIZE);
  const off_t at_from = ::lseek(from, 0, SEEK_CUR);
  const off_t at_to = ::lseek(to, 0, SEEK_CUR);
  // With pages of 4096 bytes, positions 100 and 4196 are aligned, 100 and 116 are not. A
  // descriptor that cannot seek gives -1 and so false.
  return page > 0 && at_from >= 0 && at_to >= 0 && at_from % page != at_to % page;
}

bool IsRegularFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::ptrdiff_t FileWriter::SpliceThroughPipe(int from, int to, std::size_t size) {
  constexpr int kPipeBytes = 1 << 20;
  if (!pipe_read_.is_open()) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      splice_unavailable_ = true;
      return kNoDirectCopy;
    }
    // The pipe is made once and kept in the members for later calls, which own both ends from here
    // on.
    pipe_read_ = File(ends[0]);
    pipe_write_ = File(ends[1]);
    const int got = ::fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);
    // A small pipe is no faster than copy_file_range.
    if (got < kPipeBytes) {
      // The pipe stays open with pipe_size_ still 0, so this flag must keep CopyDirect from coming
      // back: a splice of 0 bytes would look like the end of the input.
      splice_unavailable_ = true;
      return kNoDirectCopy;
    }
    pipe_size_ = static_cast<std::size_t>(got);
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::splice(from, nullptr, pipe_write_.fd(), nullptr,
                                 std::min(size - done, pipe_size_), SPLICE_F_MOVE);
    if (got < 0 && errno == EINTR) continue;
    // Only while nothing has moved may the caller start over by another way; after that the same
    // error is a failure.
    if (got < 0 && done == 0 && (errno == EINVAL || errno == ENOSYS)) {
      splice_unavailable_ = true;
      return kNoDirectCopy;
    }
    if (got < 0) {
      last_error_ = errno;
      return -1;
    }
    if (got == 0) break;
    // What the pipe holds goes on to the output whole.
    for (std::size_t left = static_cast<std::size_t>(got); left > 0;) {
      const ssize_t put = ::splice(pipe_read_.fd(), nullptr, to, nullptr, left, SPLICE_F_MOVE);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        // A result of 0 sets no errno, so EIO is given in its place.
        last_error_ = put < 0 ? errno : EIO;
        return -1;
      }
      left -= static_cast<std::size_t>(put);
    }
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::ptrdiff_t>(done);
}

std::ptrdiff_t FileWriter::CopyDirect(ByteReader& in, std::uint64_t size) {
  auto* reader = dynamic_cast<FileReader*>(&in);
  if (reader == nullptr || direct_unavailable_) return kNoDirectCopy;
  // One call moves at most 1 GiB, so the count returned can be less than `size` and the rest needs
  // further calls.
  const std::size_t chunk =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, std::uint64_t{1} << 30));
  const int from = reader->file().fd();
  if (!splice_unavailable_ && PositionsMisaligned(from, file_.fd()) && IsRegularFile(from) &&
      IsRegularFile(file_.fd())) {
    const std::ptrdiff_t spliced = SpliceThroughPipe(from, file_.fd(), chunk);
    // A failure of -1 is returned too, since bytes may already have moved and copy_file_range
    // would start from the wrong place.
    if (spliced != kNoDirectCopy) return spliced;
  }
  for (;;) {
    const ssize_t n =
        ::copy_file_range(reader->file().fd(), nullptr, file_.fd(), nullptr, chunk, 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    // These errors are taken to mean that the files cannot be copied this way. The flag then turns
    // off both direct ways for this writer.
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
  // A short read is no failure: the span covers only the bytes that came, and the result is false.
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
