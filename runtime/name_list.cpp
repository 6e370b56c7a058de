#include "runtime/name_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace wp {
namespace {

constexpr std::size_t kListBlock = 64u << 10;
constexpr std::string_view kOption = "--files0-from=";

}  // namespace

NameList::NameList(File file, std::string label)
    : file_(std::move(file)), label_(std::move(label)), block_(kListBlock) {}

Result<NameList> NameList::Open(const std::string& source) {
  if (source == "-") return NameList(File(STDIN_FILENO, false), "standard input");
  // A named pipe is waited for, as its writer may start after the reader.
  const int fd = OpenAnyLength(source, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FatalFailure("Cannot read file list " + source + ": " + std::strerror(errno));
  return NameList(File(fd), source);
}

// Moves what is left to the front and reads more behind it; false when
// the read failed.
bool NameList::Fill() {
  if (start_ > 0) {
    std::memmove(block_.data(), block_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  if (end_ == block_.size()) block_.resize(block_.size() * 2);
  while (true) {
    const std::ptrdiff_t got = file_.Read(std::span(block_).subspan(end_));
    if (got < 0) {
      if (file_.last_error() == EINTR) continue;
      return false;
    }
    if (got == 0) at_end_ = true;
    end_ += static_cast<std::size_t>(got);
    return true;
  }
}

Result<std::optional<std::string>> NameList::Next() {
  std::size_t scanned = start_;
  while (true) {
    const void* nul = std::memchr(block_.data() + scanned, 0, end_ - scanned);
    const std::size_t stop =
        nul != nullptr
            ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - block_.data())
            : end_;
    if (nul != nullptr || (at_end_ && start_ < end_)) {
      if (stop - start_ > kMaxListedName) {
        return FatalFailure(label_ + ": a name longer than " + std::to_string(kMaxListedName) +
                            " bytes: not a list of file names");
      }
      ++count_;
      if (stop == start_) {
        return FatalFailure(label_ + ": name " + std::to_string(count_) + " of the list is empty");
      }
      std::string name(reinterpret_cast<const char*>(block_.data()) + start_, stop - start_);
      start_ = nul != nullptr ? stop + 1 : stop;
      return std::optional<std::string>(std::move(name));
    }
    if (at_end_) return std::optional<std::string>();
    if (end_ - start_ > kMaxListedName) {
      return FatalFailure(label_ + ": a name longer than " + std::to_string(kMaxListedName) +
                          " bytes: not a list of file names");
    }
    scanned = end_ - start_;  // Fill moves the unread bytes to the front
    if (!Fill()) return IoFailure(label_, file_.last_error());
  }
}

std::optional<std::string> FilesFromOption(const std::string& argument) {
  if (!argument.starts_with(kOption)) return std::nullopt;
  return argument.substr(kOption.size());
}

}  // namespace wp
