#pragma once

namespace engine::render {

// Bounds the frames GL has queued but not yet drawn to one: at the end of each drawn frame
// it waits (with a time-out) until the frame before has been drawn. Without it a software
// rasteriser that falls behind lets frames pile up, and the wait comes all at once, many
// frames long, wherever a call first needs one of them finished (a texture refilled).
class FrameThrottle {
 public:
  // Longest wait for the frame before (a lost context or a hung driver never hangs a frame).
  static constexpr double kTimeoutSeconds = 0.25;

  FrameThrottle() = default;
  ~FrameThrottle();
  FrameThrottle(const FrameThrottle&) = delete;
  FrameThrottle& operator=(const FrameThrottle&) = delete;

  // After a frame's GL calls: marks it and waits for the one before.
  void FrameDone();
  // Drops the marks; the context must be current.
  void Release();

 private:
  void* previous_ = nullptr;  // the GLsync of the frame before
};

}  // namespace engine::render
