// The volume label of the file system that holds a directory: the mount
// table names the device, and the system's by-label links name the label.
#pragma once

#include <string>

namespace wp::garnelot {

inline constexpr const char* kMountInfoPath = "/proc/self/mountinfo";
inline constexpr const char* kByLabelDirectory = "/dev/disk/by-label";

// The label, or the empty string when the file system has none or it cannot
// be found. The two paths are the mount table and the by-label directory.
std::string VolumeLabel(const std::string& directory,
                        const std::string& mount_info = kMountInfoPath,
                        const std::string& by_label = kByLabelDirectory);

// A name as the system writes it in by-label links and the mount table:
// "\x20" (hexadecimal) and "\040" (octal) stand for one byte each.
std::string DecodeEscapes(const std::string& text);

}  // namespace wp::garnelot
