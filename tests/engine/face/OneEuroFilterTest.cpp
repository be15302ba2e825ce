#include <gtest/gtest.h>

#include <cmath>

#include "engine/face/OneEuroFilter.h"

namespace engine::face {
namespace {

TEST(OneEuroFilter, SteadiesSlowNoiseAndFollowsFastMoves) {
  // Still point with ±1 noise: the output wanders far less than the input.
  OneEuroFilter still(1.0f, 0.5f);
  float spread = 0;
  for (int i = 0; i < 120; ++i) {
    const float out = still.Filter(100.0f + (i % 2 ? 1.0f : -1.0f), i / 60.0);
    if (i > 30) spread = std::max(spread, std::fabs(out - 100.0f));
  }
  EXPECT_LT(spread, 0.3f);
  // A fast move: with a speed term the filter catches up within a few frames; without it
  // it lags far behind.
  OneEuroFilter quick(1.0f, 0.5f), plain(1.0f, 0.0f);
  float q = 0, p = 0;
  for (int i = 0; i <= 10; ++i) {
    q = quick.Filter(i * 20.0f, i / 60.0);
    p = plain.Filter(i * 20.0f, i / 60.0);
  }
  EXPECT_LT(200.0f - q, 25.0f);
  EXPECT_GT(200.0f - p, 100.0f);
}

TEST(OneEuroFilter, FirstValuePassesAndTimeThatDoesNotAdvanceKeepsTheLast) {
  OneEuroFilter f(1.0f, 0.0f);
  EXPECT_FLOAT_EQ(f.Filter(5, 1.0), 5);
  const float moved = f.Filter(10, 1.1);
  EXPECT_GT(moved, 5);
  EXPECT_LT(moved, 10);
  EXPECT_FLOAT_EQ(f.Filter(50, 1.1), moved);
  EXPECT_FLOAT_EQ(f.Filter(50, 0.5), moved);
  f.Reset();
  EXPECT_FLOAT_EQ(f.Filter(-3, 2.0), -3);
}

}  // namespace
}  // namespace engine::face
