// CPU time of the tracker's panels on the shipped scene: one in-game box score applied to
// the header (screen decision, texts, titles, down, time-outs, possession), and the side
// statistics' list rebuilt with 20 rows from a parsed box score (copies of the row template
// filled with texts, bars and team colours).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/panels/PanelsScene.h"
#include "engine/ui/UiLayout.h"
#include "module/tracker/panels/SideStatPanel.h"
#include "module/tracker/panels/TopGameInfoPanel.h"

namespace {

using kiln::bench::InGameBox;
using Scene = kiln::bench::PanelsScene;

void BM_HeaderAppliesOneBoxScore(benchmark::State& state) {
  Scene scene;
  auto* header = scene.Find<kiln::TopGameInfoPanel>("PanelsCanvas/Header");
  auto box = InGameBox();
  scene.controller->Quarter = "Q2";
  scene.controller->GameTime = "4:15";
  scene.controller->leftRight = -1;
  int i = 0;
  for (auto _ : state) {
    // Every other box score follows a new play, so the down and scores are written too.
    scene.controller->newPlayMade = (++i & 1) != 0;
    box->Down = (i & 2) ? "2nd & 5,NE 24" : "3rd & 1,NE 20";
    header->OnBoxScoreDataAvailable(box);
  }
}
BENCHMARK(BM_HeaderAppliesOneBoxScore);

void BM_StatsListRebuiltWith20Rows(benchmark::State& state) {
  Scene scene;
  auto* side = scene.Find<kiln::SideStatPanel>("PanelsCanvas/StatsArea");
  MarlBoxScore::BoxScore box = *InGameBox();
  for (int n = 0; n < 20; ++n) {
    const std::string v = std::to_string(10 + n);
    box.Stats.push_back({n == 1 ? "RUSHING" : "STAT " + std::to_string(n), v, v, "7", "7", "40"});
  }
  for (auto _ : state) {
    side->LoadBoxGameView(box);
    // The rows of the last build go at the end of the frame, as they do in a run.
    state.PauseTiming();
    scene.world.Step(1.0 / 60);
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(side->StatScrollContent->transform().childCount());
}
BENCHMARK(BM_StatsListRebuiltWith20Rows)->Unit(benchmark::kMicrosecond);

// The same 20 rows laid out for a 1280x720 screen, as every drawn frame does.
void BM_PanelsLaidOutWith20Rows(benchmark::State& state) {
  Scene scene;
  auto* side = scene.Find<kiln::SideStatPanel>("PanelsCanvas/StatsArea");
  MarlBoxScore::BoxScore box = *InGameBox();
  for (int n = 0; n < 20; ++n) box.Stats.push_back({"STAT", "1", "1", "2", "2", "3"});
  side->LoadBoxGameView(box);
  scene.world.Step(1.0 / 60);
  std::vector<engine::ui::UiElement> elements;
  for (auto _ : state) {
    engine::ui::UiLayout::Build(scene.world, 1280, 720, elements);
    benchmark::DoNotOptimize(elements.data());
  }
  state.counters["elements"] = static_cast<double>(elements.size());
}
BENCHMARK(BM_PanelsLaidOutWith20Rows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
