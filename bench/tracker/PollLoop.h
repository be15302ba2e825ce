#pragma once

// The measured loop both poll benchmarks share: a tracker that skips its start-up polls a
// feed at `base` for the given game, once per iteration, with one frame stepped (untimed)
// between polls so the loaders' one-frame waits end.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/settings/SharedSettings.h"
#include "host/ModuleSetup.h"
#include "module/tracker/feeds/GameController.h"

namespace kiln::bench {

inline constexpr double kFrameSeconds = 1.0 / 60;

// Sets "frame_share" (the mean poll as a share of a 60 Hz frame) and "plays_handed_over".
inline void MeasurePolls(benchmark::State& state, const std::string& base, const std::string& game,
                         const std::string& home, const std::string& away) {
  char pattern[] = "/tmp/kiln_bench_XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern) ? pattern : "/tmp";
  engine::UseSettingsFile((dir / "settings.sqlite").string());
  kiln::host::RegisterAllTypes();
  {
    engine::World world;
    auto* c = world.CreateGameObject("GameTracker")->AddComponent<kiln::GameController>();
    c->GAMEID = game;
    c->HomeTeamTriCode = home;
    c->AwayTeamTriCode = away;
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
      world.Step(kFrameSeconds);
      state.ResumeTiming();
    }
    state.counters["frame_share"] = total / static_cast<double>(state.iterations()) / kFrameSeconds;
    state.counters["plays_handed_over"] = handed;
  }
  engine::UseSettingsFile("");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace kiln::bench
