// Small checks on the files a rewriting program leaves behind: directory
// listings, time stamps, the banner text the programs print first.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace wptest {

// Names in `directory`, sorted, hidden ones included.
std::vector<std::string> ListNames(const std::string& directory);
// The banner of a command-line program with the given title and years.
std::string BannerText(const std::string& title, const std::string& years);
// The banner that `program` (quorvel, garnelot, tolpan, dremlock, veltrak or
// kestrand) shows, with its own title and years.
std::string ProgramBanner(const std::string& program);
// Modification time in whole seconds; -1 when the file is missing.
std::time_t ModificationTime(const std::string& path);
void SetModificationTime(const std::string& path, std::time_t when);
int PermissionBits(const std::string& path);

}  // namespace wptest
