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

#include "bench/tracker/PollLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/settings/SharedSettings.h"
#include "host/ModuleSetup.h"
#include "module/tracker/feeds/GameController.h"
#include "tests/integration/tracker/KilnFeedProcess.h"

namespace {

void BM_WholePollAgainstKilnFeedAtTheLastPlay(benchmark::State& state) {
  engine::SetStderrLogging(false);
  kiln::test::KilnFeedProcess feed;
  const int rows = feed.Admin("/admin/state")["plays"].get<int>();
  const nlohmann::json last = feed.Seek(rows);
  const std::string base = feed.Base();
  const std::string drive = last["drive"];

  kiln::bench::MeasurePolls(state, base, kiln::test::kGameId, last["home"], last["away"]);
  state.counters["drives_bytes"] =
      static_cast<double>(feed.Get(std::string("/V2/Game/Drives/") + kiln::test::kGameId).size());
  state.counters["plays_bytes"] = static_cast<double>(feed.Get("/V2/Game/Plays/" + drive).size());
  state.counters["box_bytes"] =
      static_cast<double>(feed.Get(std::string("/V2/Game/Box/") + kiln::test::kGameId).size());
}
BENCHMARK(BM_WholePollAgainstKilnFeedAtTheLastPlay)->Unit(benchmark::kMillisecond);

}  // namespace
