#include "runtime/option_groups.h"

#include "runtime/case_map.h"

namespace wp {

Result<OptionGroups> ParseOptionGroups(std::span<const std::string> args, std::string_view known) {
  OptionGroups result;
  for (const std::string& arg : args) {
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) {
      return FatalFailure("Command Line Error: " + arg);
    }
    for (std::size_t i = 1; i < arg.size(); ++i) {
      const char letter = static_cast<char>(UpcaseChar(static_cast<unsigned char>(arg[i])));
      if (known.find(letter) == std::string_view::npos) {
        return FatalFailure("Command Line Error: " + arg);
      }
      if (!result.Has(letter)) result.letters.push_back(letter);
    }
  }
  return result;
}

}  // namespace wp
