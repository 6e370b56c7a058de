// Waiting in tests: a condition polled until it holds or a deadline
// passes, never a fixed sleep taken as synchronisation.
#pragma once

#include <chrono>
#include <functional>

namespace wptest {

// Polls `ready` until it holds or `limit` passes; true when it held. The
// condition is asked once more at the deadline, so a slow machine that
// got there late still sees it.
bool Eventually(const std::function<bool()>& ready,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace wptest
