#include "tests/support/wp_builder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace wptest {

using wp::AppendLe16;
using wp::AppendLe32;
using wp::PutLe32;

Bytes MakeHeader(const HeaderFields& f) {
  Bytes out;
  if (f.signature) {
    out = {0xFF, 'W', 'P', 'C'};
  } else {
    out = {0, 0, 0, 0};
  }
  AppendLe32(out, f.document_area_offset);
  out.push_back(f.product_type);
  out.push_back(f.file_type);
  out.push_back(f.major_version);
  out.push_back(f.minor_version);
  AppendLe16(out, f.encryption_key);
  AppendLe16(out, f.index_area_offset);
  return out;
}

Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes Pattern(std::size_t n, std::uint8_t first, std::uint8_t step) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + step * i);
  return b;
}

Wp6Packet MakePacket(std::uint8_t type, Bytes data, std::optional<std::int32_t> size,
                     std::optional<std::uint32_t> offset) {
  Wp6Packet p;
  p.type = type;
  p.data = std::move(data);
  p.size = size;
  p.offset = offset;
  return p;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes SharedPacketDataDoc(std::uint8_t type, int copies) {
  static constexpr std::int32_t kShared = 4000;
  const auto build = [type, copies](std::uint32_t shared_offset) {
    Wp6Builder b;
    b.Add(type, Bytes(kShared, 9));
    for (int i = 0; i < copies; ++i) b.Add(MakePacket(type, {}, kShared, shared_offset));
    b.Document("Text");
    return b;
  };
  // The layout does not depend on the offsets written.
  return build(build(0).DocumentAreaOffset() - kShared).Build();
}

Wp6Builder& Wp6Builder::Header(const HeaderFields& fields) {
  header_ = fields;
  return *this;
}
Wp6Builder& Wp6Builder::FileType(std::uint8_t type) {
  header_.file_type = type;
  return *this;
}
Wp6Builder& Wp6Builder::Password(std::uint16_t key) {
  header_.encryption_key = key;
  return *this;
}
Wp6Builder& Wp6Builder::Extension(Bytes bytes, bool fill_length) {
  extension_ = std::move(bytes);
  fill_length_ = fill_length;
  return *this;
}
Wp6Builder& Wp6Builder::StandardExtension() {
  return Extension(Bytes(496, 0));
}
Wp6Builder& Wp6Builder::IndexMarker(std::uint8_t marker) {
  marker_ = marker;
  return *this;
}
Wp6Builder& Wp6Builder::IndexFlags(std::uint8_t flags) {
  index_flags_ = flags;
  return *this;
}
Wp6Builder& Wp6Builder::IndexRest(Bytes ten_bytes) {
  ten_bytes.resize(10, 0);
  index_rest_ = std::move(ten_bytes);
  return *this;
}
Wp6Builder& Wp6Builder::CountOverride(std::uint16_t count) {
  count_ = count;
  return *this;
}
Wp6Builder& Wp6Builder::DocumentAreaOverride(std::uint32_t offset) {
  document_override_ = offset;
  return *this;
}
int Wp6Builder::Add(Wp6Packet packet) {
  packets_.push_back(std::move(packet));
  return static_cast<int>(packets_.size());
}
int Wp6Builder::Add(std::uint8_t type, Bytes data) {
  Wp6Packet p;
  p.type = type;
  p.data = std::move(data);
  return Add(std::move(p));
}
Wp6Builder& Wp6Builder::Document(Bytes text) {
  document_ = std::move(text);
  return *this;
}
Wp6Builder& Wp6Builder::Document(std::string_view text) {
  return Document(ToBytes(text));
}

std::uint32_t Wp6Builder::IndexStart() const {
  return extension_ ? static_cast<std::uint32_t>(16 + extension_->size()) : 16u;
}

std::uint32_t Wp6Builder::DocumentAreaOffset() const {
  std::uint32_t at = IndexStart() + 14 * static_cast<std::uint32_t>(1 + packets_.size());
  for (const Wp6Packet& p : packets_) {
    if (!p.offset) at += static_cast<std::uint32_t>(p.data.size());
  }
  return at;
}

Bytes Wp6Builder::Build() const {
  HeaderFields h = header_;
  h.document_area_offset = document_override_.value_or(DocumentAreaOffset());
  h.index_area_offset = extension_ ? static_cast<std::uint16_t>(IndexStart()) : 0;
  Bytes out = MakeHeader(h);
  if (extension_) out.insert(out.end(), extension_->begin(), extension_->end());
  out.push_back(marker_);
  out.push_back(index_flags_);
  AppendLe16(out, count_.value_or(static_cast<std::uint16_t>(packets_.size() + 1)));
  out.insert(out.end(), index_rest_.begin(), index_rest_.end());
  std::uint32_t data_at = IndexStart() + 14 * static_cast<std::uint32_t>(1 + packets_.size());
  for (const Wp6Packet& p : packets_) {
    out.push_back(p.flags);
    out.push_back(p.type);
    AppendLe16(out, p.aux1);
    AppendLe16(out, p.aux2);
    AppendLe32(
        out, static_cast<std::uint32_t>(p.size.value_or(static_cast<std::int32_t>(p.data.size()))));
    AppendLe32(out, p.offset.value_or(data_at));
    if (!p.offset) data_at += static_cast<std::uint32_t>(p.data.size());
  }
  for (const Wp6Packet& p : packets_) {
    if (!p.offset) out.insert(out.end(), p.data.begin(), p.data.end());
  }
  out.insert(out.end(), document_.begin(), document_.end());
  if (extension_ && fill_length_ && extension_->size() >= 8) {
    PutLe32(out, 20, static_cast<std::uint32_t>(out.size()));
  }
  return out;
}

Wp5Builder& Wp5Builder::Header(const HeaderFields& fields) {
  header_ = fields;
  return *this;
}
Wp5Builder& Wp5Builder::Add(Wp5Packet packet) {
  packets_.push_back(std::move(packet));
  return *this;
}
Wp5Builder& Wp5Builder::Add(std::uint16_t type, Bytes data) {
  Wp5Packet p;
  p.type = type;
  p.data = std::move(data);
  return Add(std::move(p));
}
Wp5Builder& Wp5Builder::Document(Bytes text) {
  document_ = std::move(text);
  return *this;
}
Wp5Builder& Wp5Builder::Document(std::string_view text) {
  return Document(ToBytes(text));
}
Wp5Builder& Wp5Builder::LoopChain() {
  loop_ = true;
  return *this;
}

Bytes Wp5Builder::Build() const {
  // Entries: the packets, then an empty entry that ends the index; a looping
  // chain has no end, so it gets no empty entry of its own.
  const std::size_t entries = packets_.size() + (loop_ ? 0 : 1);
  const std::size_t blocks = (entries + 3) / 4;
  const std::uint32_t first_block = 16;
  std::uint32_t data_at = first_block + static_cast<std::uint32_t>(50 * blocks);
  Bytes index;
  std::vector<std::uint32_t> offsets;
  for (const Wp5Packet& p : packets_) {
    offsets.push_back(p.offset.value_or(data_at));
    if (!p.offset) data_at += static_cast<std::uint32_t>(p.data.size());
  }
  for (std::size_t b = 0; b < blocks; ++b) {
    const Bytes head = {0xFB, 0xFF, 5, 0, 50, 0};
    index.insert(index.end(), head.begin(), head.end());
    std::uint32_t next = 0;
    if (b + 1 < blocks)
      next = first_block + static_cast<std::uint32_t>(50 * (b + 1));
    else if (loop_)
      next = first_block;
    AppendLe32(index, next);
    for (std::size_t e = 0; e < 4; ++e) {
      const std::size_t k = b * 4 + e;
      if (k < packets_.size()) {
        const Wp5Packet& p = packets_[k];
        AppendLe16(index, p.type);
        AppendLe32(index, p.length.value_or(static_cast<std::uint32_t>(p.data.size())));
        AppendLe32(index, offsets[k]);
      } else {
        index.insert(index.end(), 10, 0);
      }
    }
  }
  HeaderFields h = header_;
  h.document_area_offset = data_at;
  Bytes out = MakeHeader(h);
  out.insert(out.end(), index.begin(), index.end());
  for (const Wp5Packet& p : packets_) {
    if (!p.offset) out.insert(out.end(), p.data.begin(), p.data.end());
  }
  out.insert(out.end(), document_.begin(), document_.end());
  return out;
}

bool WriteLongDocument(const std::string& path, const Bytes& built, std::uint64_t total_bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written =
      ::write(fd, built.data(), built.size()) == static_cast<ssize_t>(built.size()) &&
      ::ftruncate(fd, static_cast<off_t>(std::max<std::uint64_t>(total_bytes, built.size()))) == 0;
  return ::close(fd) == 0 && written;
}

}  // namespace wptest
