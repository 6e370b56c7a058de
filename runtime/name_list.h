// Lists of file names separated by NUL bytes, as `find -print0` writes them
// and `du --files0-from` reads them: the one form that holds every name a
// file can have, newlines and invalid UTF-8 included. The list is read a
// block at a time, so that a list of any length, or a pipe that keeps
// delivering, takes no more memory than its longest name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "formats/bytes.h"
#include "runtime/failure.h"
#include "runtime/file.h"

namespace wp {

// The longest name a list may hold; a longer one fails the run (no file
// system has such names, so the list is not one).
inline constexpr std::size_t kMaxListedName = 64u << 10;

class NameList {
 public:
  // Opens the list `source`; "-" is standard input. A list that cannot be
  // opened fails the run.
  static Result<NameList> Open(const std::string& source);
  // A list over an open file (tests hand a pipe); `label` names it in
  // messages.
  NameList(File file, std::string label);

  // The next name, taken literally; nothing at the end of the list. The
  // last name needs no NUL after it. An empty name (two NULs in a row, or
  // a NUL first), a name longer than kMaxListedName or a failing read
  // fails the run.
  Result<std::optional<std::string>> Next();

 private:
  bool Fill();

  File file_;
  std::string label_;
  Bytes block_;
  std::size_t start_ = 0;  // first unread byte of block_
  std::size_t end_ = 0;    // bytes of block_ that hold data
  bool at_end_ = false;
  std::size_t count_ = 0;  // names handed out
};

// The list named by the option "--files0-from=LIST", or nothing when
// `argument` is not that option.
std::optional<std::string> FilesFromOption(const std::string& argument);

}  // namespace wp
