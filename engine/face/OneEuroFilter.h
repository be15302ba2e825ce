#pragma once

namespace engine::face {

// A low-pass filter whose cut-off rises with speed: still points stay steady, fast moves
// follow with little lag. `min_cutoff` in Hz, `beta` per unit of speed.
class OneEuroFilter {
 public:
  OneEuroFilter(float min_cutoff = 1.0f, float beta = 0.0f, float d_cutoff = 1.0f)
      : min_cutoff_(min_cutoff), beta_(beta), d_cutoff_(d_cutoff) {}

  // The filtered value at time `t` seconds; the first call returns `x` itself. A time that
  // does not move forward returns the last value.
  float Filter(float x, double t);
  void Reset() { started_ = false; }

 private:
  float min_cutoff_, beta_, d_cutoff_;
  bool started_ = false;
  float x_ = 0, dx_ = 0;
  double t_ = 0;
};

}  // namespace engine::face
