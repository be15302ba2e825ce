// The whole poll against the development feed as its own process on loopback, at the last
// play of a recorded game: three blocking fetches of the game's largest documents, their
// parsing, one play handed over and the box score published. The figure is also given as a
// share of the 16.7 ms frame budget ("frame_share").

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/settings/SharedSettings.h"
#include "host/ModuleSetup.h"
#include "module/tracker/feeds/GameController.h"
#include "tests/integration/tracker/KilnFeedProcess.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60;

void BM_WholePollAgainstKilnFeedAtTheLastPlay(benchmark::State& state) {
  engine::SetStderrLogging(false);
  kiln::test::KilnFeedProcess feed;
  const int rows = feed.Admin("/admin/state")["plays"].get<int>();
  const nlohmann::json last = feed.Seek(rows);
  const std::string base = feed.Base();
  const std::string drive = last["drive"];

  char pattern[] = "/tmp/kiln_bench_XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern) ? pattern : "/tmp";
  engine::UseSettingsFile((dir / "settings.sqlite").string());
  kiln::host::RegisterAllTypes();
  {
    engine::World world;
    auto* c = world.CreateGameObject("GameTracker")->AddComponent<kiln::GameController>();
    c->GAMEID = kiln::test::kGameId;
    c->HomeTeamTriCode = last["home"];
    c->AwayTeamTriCode = last["away"];
    c->drives_url = base + "V2/Game/Drives/";
    c->plays_url = base + "V2/Game/Plays/";
    c->game_box_url = base + "V2/Game/Box/";
    c->gameState = kiln::GameController::INGAME;
    int handed = 0;
    c->PlaysData.Add([&](kiln::GameController::PlayRef) { ++handed; });
    c->BoxScoreData.Add(
        [](kiln::GameController::BoxScoreRef box) { benchmark::DoNotOptimize(box); });
    c->SetEnabled(false);  // no start-up: only the polls below run
    double total = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      c->CheckPlayInDrives();
      total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.PauseTiming();
      world.Step(kFrameSeconds);  // lets the loaders' one-frame waits end
      state.ResumeTiming();
    }
    state.counters["frame_share"] = total / static_cast<double>(state.iterations()) / kFrameSeconds;
    state.counters["plays_handed_over"] = handed;
    state.counters["drives_bytes"] =
        static_cast<double>(feed.Get(std::string("/V2/Game/Drives/") + kiln::test::kGameId).size());
    state.counters["plays_bytes"] = static_cast<double>(feed.Get("/V2/Game/Plays/" + drive).size());
    state.counters["box_bytes"] =
        static_cast<double>(feed.Get(std::string("/V2/Game/Box/") + kiln::test::kGameId).size());
  }
  engine::UseSettingsFile("");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_WholePollAgainstKilnFeedAtTheLastPlay)->Unit(benchmark::kMillisecond);

}  // namespace
