// What a routine that can fail returns instead of ending the program: the
// failure that ends the run, carried up to the program's Run, which ends the
// program with it (FatalExit in runtime/console.h). Clean-up on the way up
// is left to destructors.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace wp {

struct Failure {
  // The line written on the console, without its line end: the program's
  // own words, or for an input/output failure the file's name, ": " and the
  // system's description of `error_number`.
  std::string message;
  std::string file;      // the file that failed; empty for the program's own line
  int error_number = 0;  // the system's error number of an input/output failure
  int exit_status = 1;
  // The file's own bytes contradict themselves (an index cut short, packets
  // beyond its end): a damaged file, not a failing disk.
  bool damaged = false;
};

// A condition the program words itself ("Insufficient memory"); status 1.
Failure FatalFailure(std::string message);
// A read, write, seek, rename or close of `file` that failed with
// `error_number`, for which the program has no words of its own: the
// error number is the exit status (1 when it does not fit in one).
Failure IoFailure(std::string file, int error_number);
// A file whose bytes show it damaged: `file` + ": damaged file, " + `why`;
// status 1.
Failure DamagedFile(std::string file, const std::string& why);

// Success, or the failure that ends the run.
class [[nodiscard]] Status {
 public:
  Status() = default;
  // Implicit, so that a routine can return a Failure as its Status.
  Status(Failure failure) : failure_(std::move(failure)) {}
  bool ok() const { return !failure_.has_value(); }
  const Failure& failure() const { return *failure_; }

 private:
  std::optional<Failure> failure_;
};

// A value, or the failure that ends the run.
template <typename T>
class [[nodiscard]] Result {
 public:
  // Implicit both, so that a routine returns a value or a Failure alike.
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}
  bool ok() const { return state_.index() == 0; }
  const Failure& failure() const { return std::get<1>(state_); }
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace wp
