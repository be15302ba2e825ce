// Launch to the first box score: from opening the launch scene (with the tracker chosen in
// the launch settings) to the first box score applied, against kiln-feed as its own process
// on loopback in the middle of a recorded game. Frames are drawn off-screen at 1280x720 and
// paced at 60 a second of wall clock, as a phone's screen would pace them, so the figure is
// what a user waits: scene loads, the start-up documents, the poll's first run a tenth of a
// second after it is armed and its three documents. "frames" counts the frames on the way,
// "main_cpu_ms" is the main thread's CPU time over them.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/app/Screen.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/render/FrameRenderer.h"
#include "engine/settings/SharedSettings.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/tracker/feeds/GameController.h"
#include "tests/integration/tracker/KilnFeedProcess.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Launch {
  bool reached = false;
  long frames = 0;
  double seconds = 0;
  double main_cpu_seconds = 0;
};

// One launch in a world of its own, drawn by `frame`, for at most 30 s.
Launch LaunchToFirstBoxScore(engine::render::FrameRenderer& frame) {
  engine::net::ClearCache();  // every launch fetches what a fresh start fetches
  engine::World world;
  world.onFrameStart.Add([] { engine::net::Pump(); });
  world.onRender.Add([&] { frame.Render(world); });
  Launch launch;
  bool subscribed = false;
  const double cpu0 = ThreadCpuSeconds();
  const auto start = Clock::now();
  const auto until = start + std::chrono::seconds(30);
  world.LoadSceneImmediate(0);
  auto last = start;
  auto next = start;
  while (!launch.reached && Clock::now() < until) {
    // The first poll runs a tenth of a second after start-up arms it, so a subscriber added
    // once the controller exists sees the first box score.
    if (!subscribed && kiln::GameController::Instance()) {
      kiln::GameController::Instance()->BoxScoreData.Add(
          [&launch](kiln::GameController::BoxScoreRef) { launch.reached = true; });
      subscribed = true;
    }
    const auto now = Clock::now();
    world.Step(std::chrono::duration<double>(now - last).count());
    last = now;
    frame.Present();
    ++launch.frames;
    // A late frame is not caught up on: the next one waits for the next tick after it.
    next = std::max(next + std::chrono::microseconds(16667), Clock::now());
    std::this_thread::sleep_until(next);
  }
  launch.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  launch.main_cpu_seconds = ThreadCpuSeconds() - cpu0;
  return launch;
}

void BM_LaunchToFirstBoxScore(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine::SetStderrLogging(false);
  kiln::host::RegisterAllTypes();
  char pattern[] = "/tmp/kiln_launch_bench_XXXXXX";
  const fs::path dir = mkdtemp(pattern) ? pattern : "/tmp";
  engine::UseSettingsFile((dir / "settings.sqlite").string());
  engine::Settings().SetInt("scene_id", 1);
  engine::Settings().SetString("game_id", kiln::test::kGameId);
  engine::Settings().SetInt("enable_sim", 0);
  engine::Settings().SetInt("enable_ad", 0);

  kiln::test::KilnFeedProcess feed;
  feed.Seek(feed.Admin("/admin/state")["plays"].get<int>() / 2);
  kiln::BuildSettings::Set("gameDataBaseUrl", feed.Base());
  kiln::BuildSettings::Set("resourceStoreBaseUrl", feed.Base() + "store/");
  kiln::BuildSettings::Set("redirectServiceBaseUrl", feed.Base() + "redirect/");

  engine::render::FrameRenderer frame;
  const auto options = engine::render::DisplayOptions::Offscreen(1280, 720);
  if (!frame.Open(options)) {
    state.SkipWithError("no off-screen display");
  } else {
    long frames = 0;
    double cpu = 0;
    for (auto _ : state) {
      const Launch launch = LaunchToFirstBoxScore(frame);
      if (!launch.reached) {
        state.SkipWithError("no box score within 30 s of the launch");
        break;
      }
      state.SetIterationTime(launch.seconds);
      frames += launch.frames;
      cpu += launch.main_cpu_seconds;
    }
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1;
    state.counters["frames"] = static_cast<double>(frames) / n;
    state.counters["main_cpu_ms"] = cpu / n * 1e3;
  }
  frame.Close();
  kiln::BuildSettings::Reload();
  engine::app::Screen::Reset();
  engine::UseSettingsFile("");
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_LaunchToFirstBoxScore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
