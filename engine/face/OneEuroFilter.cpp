/*
 * Smooths a value in two low-pass steps, where the smoothed speed from the first sets the cut-off
 * of the second.
 */
#include "engine/face/OneEuroFilter.h"

#include <cmath>
#include <numbers>

namespace engine::face {
namespace {
float Alpha(float cutoff, float dt) {
  const float tau = 1.0f / (2.0f * std::numbers::pi_v<float> * cutoff);
  return 1.0f / (1.0f + tau / dt);
}
}  // namespace

float OneEuroFilter::Filter(float x, double t) {
  if (!started_) {
    started_ = true;
    x_ = x;
    dx_ = 0;
    t_ = t;
    return x;
  }
  const float dt = static_cast<float>(t - t_);
  // Written as a negation so that a NaN step also stops here, before the division by dt.
  if (!(dt > 0)) return x_;
  t_ = t;
  const float dx = (x - x_) / dt;
  dx_ += Alpha(d_cutoff_, dt) * (dx - dx_);
  const float cutoff = min_cutoff_ + beta_ * std::fabs(dx_);
  x_ += Alpha(cutoff, dt) * (x - x_);
  return x_;
}

}  // namespace engine::face
