#pragma once

// The measured loop both poll benchmarks share: a tracker that skips its start-up polls a
// feed at `base` for the given game, once per iteration. The poll's documents arrive over
// several frames; what is timed is the main thread's share, the poll's start and every
// frame it spans, not the waits between frames for the network.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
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
    world.onFrameStart.Add([] { engine::net::Pump(); });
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
    auto timed = [&total](const auto& work) {
      const auto start = std::chrono::steady_clock::now();
      work();
      total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
      timed([&] { c->CheckPlayInDrives(); });
      do {
        state.PauseTiming();
        engine::net::AwaitAnswers(kFrameSeconds);
        state.ResumeTiming();
        timed([&] { world.Step(kFrameSeconds); });
      } while (c->PollInFlight());
    }
    // Main-thread time per poll as a share of one 60 Hz frame (now spread over several).
    state.counters["frame_share"] = total / static_cast<double>(state.iterations()) / kFrameSeconds;
    state.counters["plays_handed_over"] = handed;
  }
  engine::UseSettingsFile("");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace kiln::bench
