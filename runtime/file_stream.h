// Adapters that let the format code's streaming routines read and write an
// open File. Between two files, copies run inside the operating system.
#pragma once

#include <string>

#include "formats/byte_stream.h"
#include "formats/file_header.h"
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
  // copy_file_range from a FileReader; falls back to the buffer (for good)
  // where the system or the file systems do not offer it.
  std::ptrdiff_t CopyDirect(ByteReader& in, std::uint64_t size) override;

 private:
  File& file_;
  int last_error_ = 0;
  bool direct_unavailable_ = false;
};

// Reads the header from the file's position into `header`. True when all
// 16 bytes were there; fewer means the file is not of any accepted kind. A
// failing read ends the run with the error number.
bool ReadHeaderOrExit(File& file, const std::string& name, FileHeader& header);

}  // namespace wp
