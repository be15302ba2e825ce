#pragma once

#include <chrono>

namespace kiln::host {

// Paces the frames of a virtual clock by the wall clock. A frame that takes long (a stall)
// leaves the virtual clock behind the wall; it may catch up at most kMaxLagSeconds of that
// in quick frames, and the rest is skipped, so that timers and tweens do not run a burst
// of missed time after a stall.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double kMaxLagSeconds = 0.25;
  // A skip at least this long gets a log line.
  static constexpr double kLoggedSkipSeconds = 1.0;

  explicit FramePacer(Clock::time_point start) : origin_(start) {}

  // After a frame that brought the virtual clock to `virtual_time`: the wall time at which
  // the next frame is due. In the past when frames are behind (the next one runs at once).
  Clock::time_point Due(double virtual_time, Clock::time_point now);

  // The wall time skipped so far, in seconds.
  double skipped() const { return skipped_; }

 private:
  Clock::time_point origin_;  // wall time of virtual time 0, moved on by every skip
  double skipped_ = 0;
};

}  // namespace kiln::host
