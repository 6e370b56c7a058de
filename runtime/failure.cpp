#include "runtime/failure.h"

#include <cstring>

namespace wp {

Failure FatalFailure(std::string message) {
  Failure failure;
  failure.message = std::move(message);
  return failure;
}

Failure IoFailure(std::string file, int error_number) {
  Failure failure;
  failure.message = file + ": " + std::strerror(error_number);
  failure.file = std::move(file);
  failure.error_number = error_number;
  failure.exit_status = error_number > 0 && error_number < 256 ? error_number : 1;
  return failure;
}

Failure DamagedFile(std::string file, const std::string& why) {
  Failure failure;
  failure.message = file + ": damaged file, " + why;
  failure.file = std::move(file);
  failure.damaged = true;
  return failure;
}

}  // namespace wp
