// An open file as the programs use it: block reads and writes, seek, size.
// Owns its descriptor; every call reports failure through its result and
// leaves the error number in `last_error()`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct stat;

namespace wp {

class File {
 public:
  File() = default;
  explicit File(int fd, bool owned = true) : fd_(fd), owned_(owned) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int last_error() const { return last_error_; }

  // Reads up to buffer.size() bytes; fewer only at the end of the file.
  // Returns the count, or -1 on failure.
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer);
  // Writes the whole buffer; false on failure (a full disk included).
  bool Write(std::span<const std::uint8_t> buffer);
  bool Seek(std::uint64_t offset);
  // Current position, or -1.
  std::int64_t Tell();
  // Size of the open file, or -1.
  std::int64_t Size();
  // Flushes the data to the disk.
  bool Sync();
  bool Close();

 private:
  int fd_ = -1;
  bool owned_ = true;
  int last_error_ = 0;
};

// open() and stat() for a name of any length: a name longer than the system
// takes in one call (a file deep in a tree) is reached by entering its
// folders one by one, each from the one before. -1 with errno on failure.
int OpenAnyLength(const std::string& name, int flags, unsigned mode = 0);
int StatAnyLength(const std::string& name, struct stat& st);
int AccessAnyLength(const std::string& name, int mode);

// Opens an existing file with `flags` (O_RDONLY, O_WRONLY, O_RDWR and the
// like) without waiting for the other end of a named pipe: a pipe that
// nobody writes to reads as empty, one that nobody reads fails with ENXIO.
// Reads and writes block as usual afterwards. A directory is never opened
// (EISDIR). With `info`, the status of the opened file is given there.
bool OpenWithoutWaiting(const std::string& name, int flags, File& file,
                        struct stat* info = nullptr);
// Opens an existing file for reading, as above. An empty name stands for
// standard input.
bool OpenForReading(const std::string& name, File& file);
// Creates the file, or truncates it, for writing.
bool OpenForWriting(const std::string& name, File& file);
// Like OpenForReading, read only, with up to ten immediate attempts.
bool OpenForReadingWithRetry(const std::string& name, File& file, struct stat* info = nullptr);

// Opens a file named as a document, read only, as OpenForReadingWithRetry
// does. Only a regular file is read: a named pipe that a writer holds open,
// a terminal or another device would keep the program waiting for good or
// never end, and none of them can be positioned as a document must be.
// The open does not wait, and what was opened is asked with fstat before
// a byte is read; anything but a regular file is closed again.
enum class DocumentOpen {
  kOpened,
  kFailed,      // errno tells why
  kNotRegular,  // a named pipe, a device, a socket
};
DocumentOpen OpenDocumentForReading(const std::string& name, File& file,
                                    struct stat* info = nullptr);
// The reason given for a file that is not a regular one.
inline constexpr std::string_view kNotRegularReason = "not a regular file";

}  // namespace wp
