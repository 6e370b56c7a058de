#include "runtime/interrupt.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace wp {
namespace {

// Plain storage that the handler can read without allocating.
char g_temporary[PATH_MAX];
std::atomic<bool> g_has_temporary{false};
std::atomic<void (*)()> g_undo{nullptr};
std::atomic<bool> g_installed{false};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void OnSignal(int signal_number) {
  if (g_has_temporary.exchange(false)) ::unlink(g_temporary);
  if (void (*undo)() = g_undo.exchange(nullptr)) undo();
  // End the program the way the signal would have.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  ::raise(signal_number);
}

void InstallHandlers() {
  if (g_installed.exchange(true)) return;
  for (int signal_number : kSignals) {
    struct sigaction old {};
    ::sigaction(signal_number, nullptr, &old);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigfillset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

// Keeps the handler away while the stored name changes.
class BlockSignals {
 public:
  BlockSignals() {
    sigset_t block;
    ::sigemptyset(&block);
    for (int signal_number : kSignals) ::sigaddset(&block, signal_number);
    ::sigprocmask(SIG_BLOCK, &block, &old_);
  }
  ~BlockSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

}  // namespace

void SetPendingTemporaryFile(const std::string& path) {
  InstallHandlers();
  BlockSignals block;
  if (path.size() >= sizeof g_temporary) {
    g_has_temporary = false;
    return;
  }
  std::memcpy(g_temporary, path.c_str(), path.size() + 1);
  g_has_temporary = true;
}

void ClearPendingTemporaryFile() {
  BlockSignals block;
  g_has_temporary = false;
}

void SetInterruptUndo(void (*undo)()) {
  InstallHandlers();
  g_undo = undo;
}

}  // namespace wp
