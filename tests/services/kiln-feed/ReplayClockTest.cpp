#include <gtest/gtest.h>

#include "services/kiln-feed/ReplayClock.h"

namespace {

TEST(ReplayClockTest, WallModeRunsAtSpeedAfterThePregame) {
  double now = 100;
  // Rows due 0, 20 and 60 replay seconds after kick-off; 30 s of pre-game; ten times faster.
  kilnfeed::ReplayClock clock(false, 10, 30, {0, 20, 60}, [&] { return now; });
  EXPECT_EQ(clock.Position(), 0);
  now = 102.9;  // replay time -1 s
  EXPECT_EQ(clock.Position(), 0);
  now = 103;  // kick-off
  EXPECT_EQ(clock.Position(), 1);
  now = 105.5;
  EXPECT_EQ(clock.Position(), 2);
  now = 1000;
  EXPECT_EQ(clock.Position(), 3);
  clock.Seek(1);
  EXPECT_EQ(clock.Position(), 1);
  now += 2;  // 20 replay seconds later the second row has happened
  EXPECT_EQ(clock.Position(), 2);
}

TEST(ReplayClockTest, StepModeMovesOnlyWhenAsked) {
  double now = 0;
  kilnfeed::ReplayClock clock(true, 1, 0, {0, 0, 5}, [&] { return now; });
  now = 1e6;
  EXPECT_EQ(clock.Position(), 0);
  EXPECT_EQ(clock.Step(1), 1);
  EXPECT_EQ(clock.Step(10), 3);  // stops at the end
  EXPECT_EQ(clock.Seek(-4), 0);
}

TEST(ReplayClockTest, DueTimesAddPlaySecondsToGameTime) {
  EXPECT_EQ(kilnfeed::ReplayClock::DueTimes({0, 6, 6, 40}, 20),
            (std::vector<double>{0, 26, 46, 100}));
}

}  // namespace
