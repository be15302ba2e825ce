#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

namespace kiln::host {

// How long each frame of a run took on the wall clock (--frame-times), for the
// benchmarks that look for the slowest frame of a stretch: one CSV line a frame with the
// frame's number, the run's clock after it, the monotonic clock's seconds at its start (the
// clock a parent process reads as its own monotonic time), its wall milliseconds (step and
// present), whether it was drawn and the scene's build index.
class FrameTimes {
 public:
  static constexpr const char* kHeader = "frame,seconds,monotonic,wall_ms,drawn,scene";

  explicit FrameTimes(std::string file) : file_(std::move(file)) {}

  // Creates the file with its header line; false when it cannot be written.
  bool Open();
  // Marks the start of a frame.
  void Begin() { start_ = std::chrono::steady_clock::now(); }
  // Ends the frame begun last and writes its line.
  void End(std::int64_t frame, double seconds, bool drawn, int scene);

 private:
  std::string file_;
  std::ofstream out_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace kiln::host
