#pragma once

#include <optional>

namespace engine::audio {

// The clock that sound and recordings run on, in seconds. By default it is the monotonic
// wall clock, which is what a speaker and a microphone follow. A run on a virtual clock
// (headless, as fast as the machine allows) makes it follow that clock instead: the host
// publishes the run's time every frame, and a silent mixer, the synthetic microphones and
// the recording clock all advance with it, so a recording's sound and picture agree.
// The run's time is published in both cases, for what keys itself to the scene's time.
class AudioClock {
 public:
  // Seconds on the clock, from any thread.
  static double Now();
  // True once FollowRun(true) was called: Now() is the published run time.
  static bool FollowsRun();
  static void FollowRun(bool follow);
  // The run's clock as of the current frame, from the main thread; read from any thread.
  static void PublishRunTime(double seconds);
  static double RunTime();
  // When (on this clock) the run's clock read `run_seconds`: the start of the latest frame
  // published at or before it, among the last few hundred. Nothing when it is older.
  static std::optional<double> WhenRunWas(double run_seconds);
};

}  // namespace engine::audio
