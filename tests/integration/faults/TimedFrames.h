#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/World.h"
#include "engine/net/Request.h"

namespace kiln::test {

// Steps a world frame by frame on its virtual clock, as the in-process fault tests do: each
// frame's wall time is timed (the longest is kept), and while requests run real time passes
// between frames so the virtual clock does not race ahead of the feed. Paced, a millisecond
// also passes between frames without requests, for work off the main thread (the bundle
// cache, the hash check) that the loader waits for.
class TimedFrames {
 public:
  static constexpr double kFrame = 1.0 / 60;

  explicit TimedFrames(bool paced) : paced_(paced) {}

  void set_paced(bool paced) { paced_ = paced; }
  // The longest frame so far, in seconds of wall time.
  double longest() const { return longest_; }

  void Frame(engine::World& world) {
    const auto start = std::chrono::steady_clock::now();
    world.Step(kFrame);
    longest_ = std::max(
        longest_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (engine::net::RunningRequests() > 0) {
      engine::net::AwaitAnswers(0.004);
    } else if (paced_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Frames until `done` holds or `seconds` of virtual time have passed.
  bool RunUntil(engine::World& world, const std::function<bool()>& done, double seconds) {
    const double until = world.time().time + seconds;
    while (!done()) {
      if (world.time().time >= until) return false;
      Frame(world);
    }
    return true;
  }

 private:
  bool paced_;
  double longest_ = 0;
};

}  // namespace kiln::test
