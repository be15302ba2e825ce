/*
 * Passes a time value from one writer to its readers through a small file. Create opens it for
 * writing and Publish overwrites it, while Read opens a descriptor of its own on first use, so one
 * object serves as writer or as reader.
 */
#include "engine/core/ClockFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "engine/core/Log.h"

namespace engine {

ClockFile::~ClockFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ClockFile::Create() {
  fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    Log("Cannot write the clock file " + file_);
    return false;
  }
  Publish(0);
  return true;
}

void ClockFile::Publish(double seconds) {
  if (fd_ < 0) return;
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%016.4f %016.4f\n", seconds, seconds);
  // Writing at offset 0 replaces the previous text. After a failure fd_ is -1, so later calls
  // return at once.
  if (::pwrite(fd_, text, static_cast<size_t>(n), 0) != n) {
    Log("Cannot write the clock file " + file_ + "; the clock is no longer published");
    ::close(fd_);
    fd_ = -1;
  }
}

double ClockFile::Read() {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) fd_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    if (!warned_)
      Log("No clock file " + file_ + " yet; the clock stays at " + std::to_string(last_));
    warned_ = true;
    return last_;
  }
  // After eight reads without a matching pair, last_ is returned unchanged.
  for (int attempt = 0; attempt < 8; ++attempt) {
    char text[64] = {};
    const ssize_t n = ::pread(fd_, text, sizeof text - 1, 0);
    double a = 0, b = 0;
    if (n > 0 && std::sscanf(text, "%lf %lf", &a, &b) == 2 && a == b) {
      last_ = a;
      break;
    }
  }
  return last_;
}

}  // namespace engine
