#pragma once

#include <chrono>

namespace kiln::host {

// Frames on the wall clock. A frame's delta time is the wall time since the last frame
// began, so the scene's clock keeps the wall's pace however slow the frames are; only a
// single frame longer than kMaxDeltaSeconds (a stall: a shader compiled, a device opened, the
// process stopped) gives the scene no more than that, so timers and tweens do not jump
// past what the user saw in one step. Frames are due on a grid of the frame interval; a
// frame that is late by a whole interval or more starts a new grid instead of a burst.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  // A third of a second: a frame rate as low as 3 fps still keeps the wall's pace, while a
  // stall moves the scene on by at most 16 physics steps in one frame.
  static constexpr double kMaxDeltaSeconds = 1.0 / 3;
  // A stall that loses at least this much wall time gets a log line.
  static constexpr double kLoggedLossSeconds = 1.0;

  // `interval`: the nominal frame length, also the delta time of the first frame.
  FramePacer(Clock::time_point start, double interval);

  // At the start of a frame at `now`, `interval` seconds after the last was due: its
  // delta time, and the next frame's due time moves on by `interval`.
  double BeginFrame(Clock::time_point now, double interval);

  // When the next frame is due; in the past when frames are behind (it runs at once).
  Clock::time_point due() const { return due_; }

  // Wall time that stalls did not give the scene, in seconds.
  double lost() const { return lost_; }

 private:
  Clock::time_point last_;  // when the last frame began
  Clock::time_point due_;
  double lost_ = 0;
};

}  // namespace kiln::host
