#pragma once

#include <mutex>
#include <string>

namespace engine {

// A run's virtual clock shared with another process through a file, so that a process
// replaying a recorded game follows the module's clock instead of the wall clock and a
// headless run can step as fast as the machine allows. The file holds the time twice,
// "S S\n", always the same length, rewritten in place by one writer; a reader takes it when
// both copies agree (a read that catches a rewrite half done is tried again).
class ClockFile {
 public:
  explicit ClockFile(std::string file) : file_(std::move(file)) {}
  ~ClockFile();
  ClockFile(const ClockFile&) = delete;
  ClockFile& operator=(const ClockFile&) = delete;

  // The writer: creates the file holding time 0; false with a log line when it cannot.
  bool Create();
  void Publish(double seconds);

  // A reader: the seconds last published. While the file is missing or unreadable the last
  // time read stands (0 at first), so a follower waits instead of jumping. Thread-safe.
  double Read();

 private:
  std::string file_;
  int fd_ = -1;
  std::mutex mutex_;  // of a reader
  double last_ = 0;
  bool warned_ = false;
};

}  // namespace engine
