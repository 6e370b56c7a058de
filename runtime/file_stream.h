// Adapters that let the format code's streaming routines read and write an
// open File.
#pragma once

#include "formats/byte_stream.h"
#include "runtime/file.h"

namespace wp {

class FileReader : public ByteReader {
 public:
  explicit FileReader(File& file) : file_(file) {}
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override { return file_.Read(buffer); }
  bool Seek(std::uint64_t offset) override { return file_.Seek(offset); }
  int last_error() const override { return file_.last_error(); }

 private:
  File& file_;
};

class FileWriter : public ByteWriter {
 public:
  explicit FileWriter(File& file) : file_(file) {}
  bool Write(ByteSpan bytes) override { return file_.Write(bytes); }
  int last_error() const override { return file_.last_error(); }

 private:
  File& file_;
};

}  // namespace wp
