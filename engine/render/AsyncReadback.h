#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace engine::render {

// Reads frames of a framebuffer back without waiting for the GPU: each Start() scales the
// picture into a small buffer of the wanted size (unless it has that size already) and queues its
// read into a pixel-buffer object; Poll() hands over the reads that have finished, oldest first,
// one or more frames later. Needs the GL context current on the calling (main) thread.
class AsyncReadback {
 public:
  // rows bottom-up, RGBA, `width` x `height` as asked in Start
  using Sink = std::function<void(const std::uint8_t* rgba, int width, int height, double time)>;

  AsyncReadback() = default;
  ~AsyncReadback();
  AsyncReadback(const AsyncReadback&) = delete;
  AsyncReadback& operator=(const AsyncReadback&) = delete;

  // Queues a read of framebuffer `source` (its size `sw` x `sh`) scaled to `w` x `h`. False
  // when every slot is still in flight (the frame is not read; the caller counts it).
  bool Start(unsigned source, int sw, int sh, int w, int h, double time);
  // Hands finished reads to `sink`; with `wait`, waits for all that are in flight.
  void Poll(const Sink& sink, bool wait = false);
  static constexpr int kSlots = 3;
  int in_flight() const { return in_flight_; }
  // Deletes the GL objects; needs the context.
  void Release();

 private:
  struct Slot {
    unsigned pbo = 0;
    void* fence = nullptr;
    int width = 0, height = 0;
    double time = 0;
    bool busy = false;
    std::uint64_t order = 0;
  };
  bool EnsureTarget(int w, int h);

  std::array<Slot, kSlots> slots_{};
  unsigned fbo_ = 0, color_ = 0;
  int fbo_width_ = 0, fbo_height_ = 0;
  int in_flight_ = 0;
  std::uint64_t next_order_ = 0;
};

}  // namespace engine::render
