#include "tools/summary-merger/volume_label.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace wp::garnelot {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

// The mount source of the file system with device number `device`.
std::string MountSource(const std::string& mount_info, dev_t device) {
  std::ifstream in(mount_info);
  const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers;
    if (!(fields >> id >> parent >> numbers) || numbers != wanted) continue;
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream tail(line.substr(dash + 3));
    std::string type, source;
    if (tail >> type >> source) return DecodeEscapes(source);
  }
  return {};
}

}  // namespace

std::string DecodeEscapes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
        HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
      out.push_back(static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3])));
      i += 3;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
               text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' &&
               text[i + 3] <= '7') {
      out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                      (text[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string VolumeLabel(const std::string& directory, const std::string& mount_info,
                        const std::string& by_label) {
  struct stat dir_stat {};
  if (::stat(directory.empty() ? "." : directory.c_str(), &dir_stat) != 0) return {};
  const std::string source = MountSource(mount_info, dir_stat.st_dev);
  const std::string source_path = source.empty() || source[0] != '/' ? "" : RealPath(source);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(by_label.c_str()), ::closedir);
  if (!dir) return {};
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string link = by_label + "/" + name;
    struct stat target {};
    if (::stat(link.c_str(), &target) != 0) continue;
    const bool same_device = S_ISBLK(target.st_mode) && target.st_rdev == dir_stat.st_dev;
    const bool same_source = !source_path.empty() && RealPath(link) == source_path;
    if (same_device || same_source) return DecodeEscapes(name);
  }
  return {};
}

}  // namespace wp::garnelot
