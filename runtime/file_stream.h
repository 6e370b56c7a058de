// Adapters that let the format code's streaming routines read and write an
// open File. Between two files, copies run inside the operating system.
#pragma once

#include <string>

#include "formats/byte_stream.h"
#include "formats/file_header.h"
#include "formats/index_area.h"
#include "runtime/failure.h"
#include "runtime/file.h"

namespace wp {

class FileReader : public ByteReader {
 public:
  explicit FileReader(File& file) : file_(file) {}
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override { return file_.Read(buffer); }
  bool Seek(std::uint64_t offset) override { return file_.Seek(offset); }
  int last_error() const override { return file_.last_error(); }
  File& file() { return file_; }

 private:
  File& file_;
};

class FileWriter : public ByteWriter {
 public:
  explicit FileWriter(File& file) : file_(file) {}
  bool Write(ByteSpan bytes) override {
    last_error_ = 0;
    return file_.Write(bytes);
  }
  int last_error() const override { return last_error_ != 0 ? last_error_ : file_.last_error(); }
  // From a FileReader, inside the system: copy_file_range, or where the
  // two positions lie differently within a memory page (the new prefix
  // has moved the text by some bytes) splice through a pipe of a megabyte,
  // which the system then copies as fast as an aligned copy, where
  // copy_file_range would take half as long again. Falls back to the
  // buffer (for good) where the system or the file systems offer neither.
  std::ptrdiff_t CopyDirect(ByteReader& in, std::uint64_t size) override;

 private:
  // The splice through the pipe; kNoDirectCopy when no large pipe can be
  // had or the files take no splice, before anything has moved.
  std::ptrdiff_t SpliceThroughPipe(int from, int to, std::size_t size);

  File& file_;
  int last_error_ = 0;
  bool direct_unavailable_ = false;
  bool splice_unavailable_ = false;
  File pipe_read_;
  File pipe_write_;
  std::size_t pipe_size_ = 0;
};

// Reads the header from the file's position into `header`. True when all
// 16 bytes were there; fewer means the file is not of any accepted kind. A
// failing read fails the run, naming `name`.
Result<bool> ReadHeader(File& file, const std::string& name, FileHeader& header);

// Reads the index of a 6.0 file with `reader` standing just behind its
// header (ReadPacketIndex). A failing read fails the run, naming `name`, and
// so does an index that does not fit in memory ("Insufficient memory");
// every other outcome is the caller's to judge.
Result<IndexReadResult> ReadIndex(FileReader& reader, const std::string& name,
                                  const FileHeader& header, ExtensionMode mode, ReadStyle style);

// The line on standard output for an input that is left alone because it
// is password protected.
void ShowPasswordProtected(const std::string& name);

}  // namespace wp
