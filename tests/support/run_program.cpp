#include "tests/support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace wptest {

std::string ProgramPath(const std::string& program) {
  return std::string(WPUTILS_BIN_DIR) + "/" + program;
}

std::vector<char*> ArgumentVector(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline, int pid,
                     const std::string& program) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() > 0) return static_cast<int>(left.count());
  ::kill(pid, SIGKILL);
  ADD_FAILURE() << program << " did not finish in time";
  return -1;
}

int StartDetached(const std::string& program, const std::vector<std::string>& args,
                  const std::string& output_path) {
  const std::string path = ProgramPath(program);
  std::vector<char*> argv = ArgumentVector(path, args);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    const int out = output_path.empty()
                        ? null
                        : ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

namespace {

// The built program copied into a folder of its own that every user may
// enter, for a run as another user: the build may lie in a folder only its
// owner enters (root's home is 0700, and so is every `mktemp -d` folder),
// where that user could not start it. Removed with the object.
class ReachableCopy {
 public:
  explicit ReachableCopy(const std::string& program) {
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "wputils-program-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
      problem_ = "cannot make a folder for the program: " + std::string(std::strerror(errno));
      return;
    }
    folder_ = folder;
    path_ = folder + "/" + program;
    std::error_code ec;
    fs::copy_file(ProgramPath(program), path_, ec);
    if (ec || ::chmod(path_.c_str(), 0755) != 0 || ::chmod(folder.c_str(), 0755) != 0) {
      problem_ = "cannot copy " + ProgramPath(program) + " into " + folder;
      return;
    }
    // Every folder above must let others pass too.
    for (fs::path above = fs::path(folder).parent_path(); !above.empty();
         above = above.parent_path()) {
      struct stat st {};
      if (::stat(above.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0) {
        problem_ = above.string() + " lets no other user pass";
        return;
      }
      if (above == above.root_path()) break;
    }
  }
  ~ReachableCopy() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  ReachableCopy(const ReachableCopy&) = delete;
  ReachableCopy& operator=(const ReachableCopy&) = delete;

  const std::string& path() const { return path_; }
  // Why the copy cannot serve; empty when it can.
  const std::string& problem() const { return problem_; }

 private:
  std::string folder_;
  std::string path_;
  std::string problem_;
};

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  RunResult result;
  const bool as_other_user = options.user_id >= 0 && ::geteuid() == 0;
  std::optional<ReachableCopy> copy;
  if (as_other_user) {
    copy.emplace(program);
    if (!copy->problem().empty()) {
      ADD_FAILURE() << "cannot run " << program << " as user " << options.user_id << ": "
                    << copy->problem();
      return result;
    }
  }
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  const std::string path = copy ? copy->path() : ProgramPath(program);
  std::vector<std::string> env_store;
  for (char** e = environ; *e != nullptr; ++e) env_store.emplace_back(*e);
  for (const std::string& e : options.environment) env_store.push_back(e);
  std::vector<char*> argv = ArgumentVector(path, args);
  std::vector<char*> envp;
  for (std::string& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    if (as_other_user) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(options.group_id)) != 0 ||
          ::setuid(static_cast<uid_t>(options.user_id)) != 0) {
        ::_exit(125);
      }
    }
    ::dup2(in_pipe[0], 0);
    if (options.output_path.empty()) {
      ::dup2(out_pipe[1], 1);
    } else {
      const int out = ::open(options.output_path.c_str(), O_WRONLY | O_CLOEXEC);
      if (out < 0) ::_exit(124);
      ::dup2(out, 1);
    }
    ::dup2(err_pipe[1], 2);
    if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
      ::_exit(126);
    }
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ::signal(SIGPIPE, SIG_IGN);

  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (options.input.empty()) {
    ::close(in_fd);
    in_fd = -1;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  bool out_open = true, err_open = true;
  char buffer[65536];
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    int out_i = -1, err_i = -1, in_i = -1;
    if (out_open) {
      fds[n] = {out_pipe[0], POLLIN, 0};
      out_i = n++;
    }
    if (err_open) {
      fds[n] = {err_pipe[0], POLLIN, 0};
      err_i = n++;
    }
    if (in_fd >= 0) {
      fds[n] = {in_fd, POLLOUT, 0};
      in_i = n++;
    }
    const int left = MillisecondsLeft(deadline, pid, program);
    if (left < 0) break;
    if (::poll(fds, n, left) < 0 && errno != EINTR) break;
    auto drain = [&](int i, int fd, bool& open, std::string& into) {
      if (i < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) return;
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got <= 0)
        open = false;
      else
        into.append(buffer, static_cast<std::size_t>(got));
    };
    drain(out_i, out_pipe[0], out_open, result.out);
    drain(err_i, err_pipe[0], err_open, result.console);
    if (in_i >= 0 && (fds[in_i].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t put = ::write(in_fd, options.input.data() + written,
                                  std::min<std::size_t>(options.input.size() - written, 65536));
      if (put <= 0)
        written = options.input.size();
      else
        written += static_cast<std::size_t>(put);
      if (written >= options.input.size()) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "wputils-test-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  // Give back write and search rights that a test took away, then remove.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      ::chmod(it->path().c_str(), 0755);
    }
  }
  ::chmod(path_.c_str(), 0755);
  std::filesystem::remove_all(path_, ec);
}

StdoutCapture::StdoutCapture() {
  std::fflush(stdout);
  char name[] = "/tmp/wputils-stdout-XXXXXX";
  file_ = ::mkstemp(name);
  if (file_ < 0) throw std::runtime_error("mkstemp failed");
  ::unlink(name);
  saved_ = ::dup(STDOUT_FILENO);
  ::dup2(file_, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
  std::fflush(stdout);
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
  ::close(file_);
}

std::string StdoutCapture::Text() {
  std::fflush(stdout);
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(file_, buffer, sizeof buffer, at);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  return text;
}

std::string NumberedName(std::string prefix, int number, const std::string& suffix) {
  prefix += std::to_string(number);
  prefix += suffix;
  return prefix;
}

void WriteFile(const std::string& path, const wp::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

void WriteFile(const std::string& path, const std::string& text) {
  WriteFile(path, wp::Bytes(text.begin(), text.end()));
}

wp::Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return wp::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
  const wp::Bytes b = ReadFile(path);
  return std::string(b.begin(), b.end());
}

void MakeDirectory(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) ADD_FAILURE() << "cannot create " << path << ": " << ec.message();
}

}  // namespace wptest
