// What a run writes as it goes: the scene dumps and the screenshots, at their frames.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "host/ScreenshotSchedule.h"
#include "host/StateDump.h"

namespace kiln::host {
namespace {

namespace fs = std::filesystem;
// Drives a run's frame loop by hand in steps of 1/60 s and checks what StateDump and
// ScreenshotSchedule produce. The dump tests step the world, call AfterPresent after each step,
// and let Finish report whether writing succeeded. The screenshot test needs no world: a
// hand-advanced clock and a recording callback take its place.
constexpr double kFrame = 1.0 / 60;

class RunOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SetStderrLogging(false);
    // mkdtemp fills in the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/kiln_outputs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::remove_all(dir_);
    engine::SetStderrLogging(true);
  }
  // Missing or malformed JSON gives a discarded value instead of an exception, so check
  // is_discarded() before using it.
  nlohmann::json Read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  }

  fs::path dir_;
};

TEST_F(RunOutputsTest, DumpsComeAtTheirTimesAndTheLastOneAtTheEnd) {
  // 72 frames last 1.2 s: snapshots at 0.5 and 1.0, then the end state at 1.2.
  const struct {
    double every;
    int frames;
    std::vector<double> times;  // of the snapshots; one only: the file holds that tree
  } cases[] = {
      {0.5, 72, {0.5, 1.0, 1.2}},
      {0.5, 60, {0.5, 1.0}},  // the run ends on a snapshot's time: not written twice
      {0, 60, {1.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.every << " " << c.frames);
    engine::World world;
    StateDump dump((dir_ / "dump.json").string(), c.every, world);
    for (int i = 0; i < c.frames; ++i) {
      world.Step(kFrame);
      dump.AfterPresent();
    }
    ASSERT_TRUE(dump.Finish());
    nlohmann::json d = Read("dump.json");
    ASSERT_FALSE(d.is_discarded());
    if (c.every <= 0) {
      ASSERT_TRUE(d.is_object());
      EXPECT_NEAR(d["time"].get<double>(), c.times[0], 1e-6);
      continue;
    }
    ASSERT_TRUE(d.is_array());
    ASSERT_EQ(d.size(), c.times.size()) << d.dump();
    for (std::size_t i = 0; i < c.times.size(); ++i) {
      EXPECT_NEAR(d[i]["time"].get<double>(), c.times[i], 1e-6);
    }
  }
}

TEST_F(RunOutputsTest, ADumpThatCannotBeWrittenFailsTheRun) {
  engine::World world;
  StateDump dump((dir_ / "gone" / "dump.json").string(), 0.5, world);
  // 40 frames reach about 0.67 s, so one periodic snapshot falls due while the directory is
  // absent.
  for (int i = 0; i < 40; ++i) {
    world.Step(kFrame);
    dump.AfterPresent();
  }
  fs::create_directory(dir_ / "gone");  // too late for the snapshot at 0.5
  EXPECT_FALSE(dump.Finish());
}

TEST_F(RunOutputsTest, EachScreenshotIsTakenOnceAndOnlyOneNotSavedFailsTheRun) {
  double now = 0;
  std::vector<std::string> taken;
  auto run = [&](const std::vector<RunOptions::Screenshot>& shots) {
    now = 0;
    taken.clear();
    ScreenshotSchedule schedule(
        shots,
        [&](const std::string& file) {
          // Adding 0.5 before the cast rounds to the nearest frame, as the summed steps may land
          // just under a whole number.
          taken.push_back(file + "@" + std::to_string(static_cast<int>(now / kFrame + 0.5)));
          return file != "bad.png";
        },
        [&] { return now; });
    for (int i = 0; i < 6; ++i) {
      now += kFrame;
      schedule.AfterStep();
    }
    return schedule.Finish();
  };
  // A shot due at 0 is taken at the first AfterStep, when one frame has already passed, hence
  // bad.png@1 ahead of a.png@2. Six frames cover only 0.1 s, so late.png never falls due.
  EXPECT_FALSE(run({{"a.png", 2 * kFrame}, {"bad.png", 0}, {"late.png", 10}}));
  EXPECT_EQ(taken, (std::vector<std::string>{"bad.png@1", "a.png@2"}));
  // One the run ended before is only logged.
  EXPECT_TRUE(run({{"a.png", 2 * kFrame}, {"late.png", 10}}));
  EXPECT_EQ(taken, (std::vector<std::string>{"a.png@2"}));
}

}  // namespace
}  // namespace kiln::host
