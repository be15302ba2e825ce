#pragma once

namespace engine::app {

// Application-wide settings the module asks of the platform.
class Application {
 public:
  // Frames per second the windowed runner paces itself to; -1 leaves the runner's own rate.
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  static void Reset();
};

}  // namespace engine::app
