#include "tests/support/file_checks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace wptest {

std::vector<std::string> ListNames(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string BannerText(const std::string& title, const std::string& years) {
  return title + "\n" + "Copyright " + years +
         "\n"
         "                          The wputils developers\n"
         "                          Tools for WordPerfect 5.x and 6.0 files\n"
         "                          Free software under the MIT licence\n"
         "\n";
}

std::string ProgramBanner(const std::string& program) {
  static const struct {
    const char* program;
    const char* title;
    const char* years;
  } kBanners[] = {
      {"quorvel", "QUORVEL  Version 1.0", "1988-1993"},
      {"garnelot", "GARNELOT  Version 4", "1988-1993"},
      {"tolpan", "TOLPAN -- Version 1.0", "1993"},
      {"dremlock", "Dremlock -- Version 1.0", "1993"},
      {"veltrak", "VELTRAK-- Version 1.0", "1993"},
      {"kestrand", "Kestrand -- Version 1.0", "1993"},
  };
  for (const auto& banner : kBanners) {
    if (program == banner.program) return BannerText(banner.title, banner.years);
  }
  ADD_FAILURE() << "no banner for " << program;
  return {};
}

std::time_t ModificationTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return st.st_mtime;
}

void SetModificationTime(const std::string& path, std::time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) ADD_FAILURE() << "utimensat " << path;
}

int PermissionBits(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

}  // namespace wptest
