#include "tests/support/eventually.h"

#include <algorithm>
#include <thread>

namespace wptest {

bool Eventually(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Short pauses first, for conditions that hold almost at once; then
  // longer ones, so that a slow wait does not keep a core busy.
  auto pause = std::chrono::milliseconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  return ready();
}

}  // namespace wptest
