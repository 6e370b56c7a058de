// The case map of code page 437, by which option letters and file names are
// compared without regard to letter case.
#pragma once

#include <string>
#include <string_view>

namespace wp {

// Upper case of one code page 437 character: a-z to A-Z, the small accented
// letters 128-165 to their capitals, everything else unchanged.
unsigned char UpcaseChar(unsigned char c);
// UpcaseChar over a whole string.
std::string UpcaseString(std::string_view text);

}  // namespace wp
