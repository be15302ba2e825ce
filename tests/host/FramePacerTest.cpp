// Frames paced by the wall clock: on pace they wait for their time, after a stall the
// virtual clock catches up a quarter of a second at most instead of running the missed
// time in a burst.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "host/FramePacer.h"

namespace kiln::host {
namespace {

using Clock = FramePacer::Clock;
using std::chrono::duration_cast;

Clock::duration Seconds(double s) {
  return duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// A paced 60 fps loop on a simulated wall clock: each frame costs `cost` seconds of wall time
// (the one at `stall_frame` costs `stall`), then the loop sleeps until the frame is due.
struct Loop {
  static constexpr double kDt = 1.0 / 60;
  Clock::time_point wall = Clock::time_point() + Seconds(100);
  FramePacer pacer{wall};
  double virtual_time = 0;
  long long frames = 0;

  void Frame(double cost) {
    wall += Seconds(cost);
    virtual_time += kDt;
    ++frames;
    Clock::time_point due = pacer.Due(virtual_time, wall);
    if (due > wall) wall = due;
  }
  double WallSeconds() const {
    return std::chrono::duration<double>(wall - (Clock::time_point() + Seconds(100))).count();
  }
};

TEST(FramePacerTest, FramesOnPaceWaitForTheirTime) {
  Loop loop;
  for (int i = 0; i < 600; ++i) loop.Frame(0.002);
  EXPECT_NEAR(loop.WallSeconds(), 10.0, 1e-6);
  EXPECT_EQ(loop.pacer.skipped(), 0);
}

TEST(FramePacerTest, AStallIsNotRunAsABurstOfMissedTime) {
  engine::LogCapture log;
  engine::SetStderrLogging(false);
  struct Case {
    double stall;
  };
  for (Case c : {Case{0.2}, Case{1.5}, Case{13.5}}) {
    SCOPED_TRACE(c.stall);
    Loop loop;
    for (int i = 0; i < 60; ++i) loop.Frame(0.002);
    loop.Frame(c.stall);
    const double virtual_after_stall = loop.virtual_time;
    // The frames run at once, without waiting, while they catch up: a quarter second at most.
    long long quick = 0;
    for (;;) {
      const Clock::time_point before = loop.wall;
      loop.Frame(0.0);
      if (loop.wall > before) break;  // this frame had to wait: caught up
      ++quick;
    }
    EXPECT_LE(loop.virtual_time - virtual_after_stall,
              std::min(c.stall, FramePacer::kMaxLagSeconds) + 2 * Loop::kDt);
    EXPECT_LE(quick, static_cast<long long>(FramePacer::kMaxLagSeconds * 60) + 2);
    // Then virtual time follows the wall clock again: 7 s of timers take 7 s.
    const double virtual_mark = loop.virtual_time;
    const double wall_mark = loop.WallSeconds();
    while (loop.virtual_time < virtual_mark + 7.0) loop.Frame(0.002);
    EXPECT_NEAR(loop.WallSeconds() - wall_mark, 7.0, 2 * Loop::kDt);
    EXPECT_NEAR(loop.pacer.skipped(), std::max(0.0, c.stall - FramePacer::kMaxLagSeconds),
                2 * Loop::kDt);
  }
  EXPECT_TRUE(log.Contains("s of it is skipped"));
}

}  // namespace
}  // namespace kiln::host
