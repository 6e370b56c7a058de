#include "runtime/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace wp {
namespace {

// The armed steps, for the handler; a few programs' worth.
constexpr int kMaxSteps = 4;
std::atomic<UndoStep*> g_steps[kMaxSteps];
std::atomic<bool> g_installed{false};
static_assert(std::atomic<UndoStep*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// A broken pipe (standard output closed under -S) ends the program the same way.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Async-signal-safe: unlink, stat, open, ftruncate and close only.
void RunStep(const UndoStep& step) {
  switch (step.kind) {
    case UndoStep::Kind::kRemove:
      ::unlink(step.path);
      return;
    case UndoStep::Kind::kRemoveIfSame: {
      struct stat st {};
      if (::stat(step.path, &st) == 0 &&
          static_cast<std::uint64_t>(st.st_dev) == step.identity.device &&
          static_cast<std::uint64_t>(st.st_ino) == step.identity.inode) {
        ::unlink(step.path);
      }
      return;
    }
    case UndoStep::Kind::kCutBack: {
      const int fd = step.fd.load();
      if (fd >= 0) {
        if (::ftruncate(fd, step.length) != 0) {
          // The file cannot be written; nothing more can be done.
        }
        return;
      }
      const int by_name = ::open(step.path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (by_name < 0) return;  // the file is gone
      if (::ftruncate(by_name, step.length) != 0) {
        // Nothing more can be done.
      }
      ::close(by_name);
      return;
    }
  }
}

void OnSignal(int signal_number) {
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

// Takes `step` out of the handler's reach; true when it was there.
bool Withdraw(UndoStep* step) {
  bool found = false;
  for (std::atomic<UndoStep*>& slot : g_steps) {
    UndoStep* expected = step;
    if (slot.compare_exchange_strong(expected, nullptr)) found = true;
  }
  return found;
}

}  // namespace

bool PendingUndo::Arm(UndoStep::Kind kind, const std::string& path) {
  if (path.size() >= sizeof step_.path) return false;
  InstallHandlers();
  step_.kind = kind;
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

bool PendingUndo::ArmRemove(const std::string& path) {
  Disarm();
  return Arm(UndoStep::Kind::kRemove, path);
}

bool PendingUndo::ArmRemoveIfSame(const std::string& path, FileIdentity identity) {
  Disarm();
  step_.identity = identity;
  return Arm(UndoStep::Kind::kRemoveIfSame, path);
}

bool PendingUndo::ArmCutBack(const std::string& path, int fd, std::int64_t length) {
  Disarm();
  step_.fd = fd;
  step_.length = length;
  return Arm(UndoStep::Kind::kCutBack, path);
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
