#include "runtime/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace wp {
namespace {

// The armed steps, for the handler; a few programs' worth.
constexpr int kMaxSteps = 4;
std::atomic<UndoStep*> g_steps[kMaxSteps];
std::atomic<bool> g_installed{false};
std::atomic<void (*)()> g_restore{nullptr};
static_assert(std::atomic<UndoStep*>::is_always_lock_free);

// A broken pipe (standard output closed under -S) ends the program the same way.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Async-signal-safe: unlink only.
void RunStep(const UndoStep& step) {
  ::unlink(step.path);
}

void OnSignal(int signal_number) {
  if (void (*restore)() = g_restore.exchange(nullptr)) restore();
  for (std::atomic<UndoStep*>& slot : g_steps) {
    if (UndoStep* step = slot.exchange(nullptr)) RunStep(*step);
  }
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

// Keeps the handler away while a step is run on the ordinary way.
class BlockSignals {
 public:
  BlockSignals() {
    sigset_t block;
    ::sigemptyset(&block);
    for (int signal_number : kSignals) ::sigaddset(&block, signal_number);
    ::sigprocmask(SIG_BLOCK, &block, &old_);
  }
  ~BlockSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  BlockSignals(const BlockSignals&) = delete;
  BlockSignals& operator=(const BlockSignals&) = delete;

 private:
  sigset_t old_;
};

// Takes `step` out of the handler's reach.
void Withdraw(UndoStep* step) {
  for (std::atomic<UndoStep*>& slot : g_steps) {
    UndoStep* expected = step;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

}  // namespace

void SetSignalRestore(void (*restore)()) {
  InstallHandlers();
  g_restore = restore;
}

bool PendingUndo::ArmRemove(const std::string& path) {
  Disarm();
  if (path.size() >= sizeof step_.path) return false;
  InstallHandlers();
  std::memcpy(step_.path, path.c_str(), path.size() + 1);
  armed_ = true;
  // Published only once complete; a step that finds no free place is still
  // run on the ordinary way out.
  for (std::atomic<UndoStep*>& slot : g_steps) {
    UndoStep* expected = nullptr;
    if (slot.compare_exchange_strong(expected, &step_)) break;
  }
  return true;
}

void PendingUndo::Run() {
  if (!armed_) return;
  BlockSignals block;
  Withdraw(&step_);
  armed_ = false;
  RunStep(step_);
}

void PendingUndo::Disarm() {
  if (!armed_) return;
  BlockSignals block;
  Withdraw(&step_);
  armed_ = false;
}

void IgnoreFileSizeSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace wp
