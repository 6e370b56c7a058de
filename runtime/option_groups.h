// Option groups as every command-line program takes them: arguments that
// begin with "-" or "/", each following character one option letter, in
// any letter case.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "runtime/failure.h"

namespace wp {

// The upper-cased letters set, each once, in order of first appearance.
struct OptionGroups {
  std::string letters;
  bool Has(char letter) const { return letters.find(letter) != std::string::npos; }
};

// Parses `args`: each must begin with "-" or "/" and each following
// character must be one of `known` (compared after UpcaseChar). The first
// argument that breaks this fails the run with "Command Line Error: " and
// the argument.
Result<OptionGroups> ParseOptionGroups(std::span<const std::string> args, std::string_view known);

}  // namespace wp
