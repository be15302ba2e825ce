#pragma once

namespace engine {

// The clock of one world. The runner owns where time comes from: the wall clock in a
// window, a virtual clock stepped in fixed frames when headless.
struct Time {
  double time = 0;       // game time at the start of this frame, seconds
  double deltaTime = 0;  // seconds since the last frame
  double fixedTime = 0;  // time of the last physics step
  double realtimeSinceStartup = 0;
  long long frameCount = 0;
  static constexpr double fixedDeltaTime = 0.02;
};

}  // namespace engine
