// Frames on the wall clock: however long the frames take, the scene's clock keeps the wall's
// pace; only a stall beyond the delta cap is cut short, and the frames after it neither
// burst nor slow down.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "host/FramePacer.h"

namespace kiln::host {
namespace {

using Clock = FramePacer::Clock;

Clock::duration Seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// The runner's loop on a simulated wall clock at a 60 fps interval: a frame begins, costs
// `cost` seconds of wall time, then the loop sleeps until the next one is due.
struct Loop {
  static constexpr double kInterval = 1.0 / 60;
  const Clock::time_point start = Clock::time_point() + Seconds(100);
  Clock::time_point wall = start;
  FramePacer pacer{start, kInterval};
  double scene_time = 0;
  long long frames = 0;
  bool waited = false;  // the last frame slept before the next began

  void Frame(double cost) {
    scene_time += pacer.BeginFrame(wall, kInterval);
    ++frames;
    wall += Seconds(cost);
    waited = pacer.due() > wall;
    if (waited) wall = pacer.due();
  }
  double WallSeconds() const { return std::chrono::duration<double>(wall - start).count(); }
};

TEST(FramePacerTest, TheSceneClockKeepsTheWallsPaceAtAnyFrameRate) {
  struct Case {
    double cost;        // wall seconds each frame takes
    double frame_rate;  // what the loop then draws
  };
  // Quick frames wait for their time; slow ones (19 fps, 3.3 fps) run back to back.
  for (Case c : {Case{0.002, 60}, Case{0.052, 1 / 0.052}, Case{0.3, 1 / 0.3}}) {
    SCOPED_TRACE(c.cost);
    Loop loop;
    while (loop.WallSeconds() < 60) loop.Frame(c.cost);
    EXPECT_NEAR(loop.scene_time, loop.WallSeconds(), Loop::kInterval + c.cost);
    EXPECT_NEAR(loop.frames / loop.WallSeconds(), c.frame_rate, c.frame_rate * 0.01);
    EXPECT_EQ(loop.pacer.lost(), 0);
  }
}

TEST(FramePacerTest, AStallMovesTheSceneOnByTheCapAndTheFramesAfterItKeepTheirPace) {
  engine::LogCapture log;
  engine::SetStderrLogging(false);
  struct Case {
    double stall;
    bool logged;
  };
  for (Case c : {Case{0.2, false}, Case{0.5, false}, Case{1.5, true}, Case{13.5, true}}) {
    SCOPED_TRACE(c.stall);
    log.Clear();
    Loop loop;
    for (int i = 0; i < 60; ++i) loop.Frame(0.002);
    loop.Frame(c.stall);
    const double before = loop.scene_time;
    loop.Frame(0.002);  // the first frame after the stall is as long as the stall, capped
    EXPECT_NEAR(loop.scene_time - before, std::min(c.stall, FramePacer::kMaxDeltaSeconds), 0.003);
    // No burst of catch-up frames: the next one already waits for its time.
    EXPECT_TRUE(loop.waited);
    EXPECT_NEAR(loop.pacer.lost(), std::max(0.0, c.stall - FramePacer::kMaxDeltaSeconds), 0.003);
    // Then the scene follows the wall again: 7 s of timers take 7 s.
    const double scene_mark = loop.scene_time;
    const double wall_mark = loop.WallSeconds();
    while (loop.scene_time < scene_mark + 7.0) loop.Frame(0.002);
    EXPECT_NEAR(loop.WallSeconds() - wall_mark, 7.0, 2 * Loop::kInterval);
    EXPECT_EQ(log.Contains("the scene's clock moves on 0.33 s of it"), c.logged);
  }
}

}  // namespace
}  // namespace kiln::host
