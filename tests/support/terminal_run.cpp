#include "tests/support/terminal_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "tests/support/run_program.h"

namespace wptest {
namespace {

// A descriptor closed when the object goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace

TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory, int timeout_seconds) {
  TerminalRun run;
  Descriptor master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (master.fd() < 0 || ::grantpt(master.fd()) != 0 || ::unlockpt(master.fd()) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    return run;
  }
  const char* slave_name = ::ptsname(master.fd());
  Descriptor slave(slave_name ? ::open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1);
  termios modes{};
  if (slave.fd() < 0 || ::tcgetattr(slave.fd(), &modes) != 0) {
    ADD_FAILURE() << "cannot open the terminal: " << std::strerror(errno);
    return run;
  }
  // The bytes as written: no output processing, no echo of input.
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ::tcsetattr(slave.fd(), TCSANOW, &modes);

  const std::string path = ProgramPath(program);
  std::vector<char*> argv = ArgumentVector(path, args);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    if (::ioctl(slave.fd(), TIOCSCTTY, 0) != 0) ::_exit(125);
    ::dup2(slave.fd(), 0);
    ::dup2(slave.fd(), 1);
    ::dup2(slave.fd(), 2);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  // Only the program holds the terminal now: its end reads as the end.
  slave.Close();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  char buffer[4096];
  for (;;) {
    const int left = MillisecondsLeft(deadline, pid, program);
    if (left < 0) break;
    pollfd watch{master.fd(), POLLIN, 0};
    const int ready = ::poll(&watch, 1, left);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t got = ::read(master.fd(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO: every descriptor of the terminal is closed
    run.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.exit_status = WEXITSTATUS(status);
  }
  return run;
}

}  // namespace wptest
