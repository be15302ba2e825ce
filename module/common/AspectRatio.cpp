#include "module/common/AspectRatio.h"

#include <cfenv>
#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace kiln {

namespace {
// Rounding to the nearest, halves to even, whatever the current mode is.
double RoundHalfEven(double v) {
  double r = std::round(v);
  if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
  return r;
}
float RoundHalfEven(float v) { return static_cast<float>(RoundHalfEven(static_cast<double>(v))); }

// Among the first 200 multiples of any ratio one lies within 0.005 of a whole number, so
// the search ends by then; the cap only guards against a ratio that is not a number.
constexpr int kMaxMultiplier = 200;
}  // namespace

std::pair<float, float> AspectRatio::GetAspectRatio(int x, int y) {
  if (y == 0) {
    // x / 0 has no ratio; the callers then see none ("0:0", nothing moved).
    engine::Log("AspectRatio: screen height is 0 (width " + std::to_string(x) + ")");
    return {0.0f, 0.0f};
  }
  float r = static_cast<float>(x) / static_cast<float>(y);
  for (int n = 1; n <= kMaxMultiplier; ++n) {
    float v = r * static_cast<float>(n);
    double a = RoundHalfEven(static_cast<double>(v) * 100.0) / 100.0;
    float b = RoundHalfEven(v);
    if (a == static_cast<double>(b)) return {static_cast<float>(a), static_cast<float>(n)};
  }
  engine::Log("AspectRatio: no whole-number ratio for " + std::to_string(x) + "x" +
              std::to_string(y));
  return {0.0f, 0.0f};
}

}  // namespace kiln
