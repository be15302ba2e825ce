#pragma once

#include <chrono>
#include <functional>

namespace engine::media {

// The time stamps of one recording, in seconds from when the clock was made. By default it
// follows the wall clock; a run on a virtual clock hands in its own source so a recording
// lasts as long as the frames it shows.
class RecordingClock {
 public:
  using Source = std::function<double()>;  // seconds, any origin
  explicit RecordingClock(Source source = nullptr);
  double Now() const;

 private:
  Source source_;
  double origin_ = 0;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace engine::media
