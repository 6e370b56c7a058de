// Directory search and file attributes, behind one small interface so that
// tests can give attributes that Linux lacks (archive clear, system).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wp {

enum Attribute : std::uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolumeLabel = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};
inline constexpr std::uint8_t kAttrAllKinds = 0x3F;

struct DirEntry {
  std::uint8_t attributes = 0;
  std::uint32_t packed_time = 0;  // DOS date in the high 16 bits, time in the low 16
  std::uint64_t size = 0;
  std::string name;
  // The entry is a symbolic link (the rest describes where it leads).
  bool link = false;
};

// Identity of a file on its device, for the same-file test and loop checks.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Every entry of `directory` except "." and "..", sorted by name in byte
  // order; nothing when the directory cannot be read.
  virtual std::optional<std::vector<DirEntry>> ListDirectory(const std::string& directory) = 0;
  // The same entries for a walk that needs no more than their names and
  // kinds: the directory, hidden, system and volume-label attributes are
  // as ListDirectory gives them; size, time and the read-only and archive
  // attributes may be left out. The host answers from the directory
  // listing alone where it can, without asking each file.
  virtual std::optional<std::vector<DirEntry>> ListKinds(const std::string& directory) {
    return ListDirectory(directory);
  }
  // The entry for one path (links followed), or nothing when it does not exist.
  virtual std::optional<DirEntry> Stat(const std::string& path) = 0;
  virtual std::optional<FileIdentity> Identify(const std::string& path) = 0;
};

// The real file system of the host.
FileSystem& HostFileSystem();

// DOS packed date and time of a moment given as seconds since the epoch, in
// local time; moments before 1980 count as 1980-01-01 00:00:00.
std::uint32_t PackDosTime(std::int64_t seconds_since_epoch);

}  // namespace wp
