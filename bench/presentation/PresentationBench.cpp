// CPU time to present one play (classification, line set-up, markers) on the shipped field,
// and a whole recorded game replayed in simulation mode on the virtual clock, reported as
// plays presented per second of machine time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UiTypes.h"
#include "module/launch/DisplayTypes.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/feeds/TrackerTypes.h"
#include "module/tracker/field/FieldTypes.h"
#include "module/tracker/field/GameView.h"
#include "module/tracker/field/PresentationTypes.h"
#include "tests/module/tracker/presentation/GameReplay.h"

namespace {

using Play = MarlGamePlayTracker::Play;

// Sets five fields only; whatever else a Play holds stays as its constructor leaves it.
std::shared_ptr<Play> MakePlay(const char* type, const char* start, const char* down,
                               const char* team, const char* text) {
  auto p = std::make_shared<Play>();
  p->Type = type;
  p->Start = start;
  p->Down = down;
  p->TeamPos = team;
  p->Description = text;
  return p;
}

// The library may call this several times while it settles on an iteration count, and each call
// builds its own world. Within a call, one field and one GameView serve every iteration, so lines
// pile up between clean-ups.
void BM_PresentOnePlay(benchmark::State& state) {
  engine::SetStderrLogging(false);
  engine::ui::RegisterUiTypes();
  engine::render::RegisterRenderTypes();
  kiln::RegisterDisplayTypes();
  kiln::RegisterTrackerTypes();
  kiln::RegisterFieldTypes();
  kiln::RegisterPresentationTypes();
  engine::World world;
  world.LoadSceneFile(engine::Resources::ScenesRoot() / "field.json");
  auto* gc = world.CreateGameObject("GameTracker")->AddComponent<kiln::GameController>();
  // Disabled before the first world step; the fields below are set by hand instead.
  gc->SetEnabled(false);
  gc->HomeTeamTriCode = "KC";
  gc->AwayTeamTriCode = "TEN";
  gc->HomeTeamColor = "E31837";
  gc->AwayTeamColor = "4B92DB";
  gc->GSISTriCodeMapping = {{"KC", "KCC"}, {"TEN", "TEN"}};
  gc->TeamPossesionTriCode = "TEN";
  auto* view = world.CreateGameObject("GameView")->AddComponent<kiln::GameView>();
  world.Step(1.0 / 60);
  const std::shared_ptr<Play> plays[] = {
      MakePlay("PASS", "TEN 25", "1-10", "TEN",
               "(14:36) M.Mariota pass short left to D.Murray to TEN 37 for 12 yards (M.Peters)."),
      MakePlay("RUSH", "TEN 37", "1-10", "TEN", "(13:59) D.Henry right end to TEN 41 for 4 yards."),
      MakePlay("KICK", "TEN 41", "4-6", "TEN",
               "B.Kern punts 45 yards to KC 14, Center-B.Brinkley. T.Hill to KC 20 for 6 yards."),
  };
  // Counts plays across the whole run: it picks the next of the three samples and paces the
  // clean-up.
  size_t i = 0;
  for (auto _ : state) {
    kiln::PlayLine* lines = view->PlayLine.get();
    lines->ResetLines();
    // The world is not stepped in the timed part, so any work the task leaves for a later frame is
    // not in the figure.
    view->StartTask(view->ReadPlayTypes(plays[i++ % 3]));
    // i has already moved on here, so the first clean-up follows the 30th play (index 29, 29 % 3 =
    // 2, the punt). As 30 is a multiple of 3, each batch holds ten of each sample.
    if (i % 30 == 0) {
      state.PauseTiming();
      lines->DeleteAllLines();
      world.Step(1.0 / 60);  // deferred destroys
      state.ResumeTiming();
    }
  }
  // One play per iteration, so the reported items per second are plays per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PresentOnePlay);

// A whole recorded game replayed in simulation mode on the virtual clock, every drive, with
// the field and the trace: how many plays a second of machine time the replay presents.
void BM_WholeGameReplay(benchmark::State& state) {
  const std::filesystem::path trace =
      std::filesystem::temp_directory_path() / "kiln_bench_replay_trace.jsonl";
  // Declared outside the loop because the counters below read the last replay's result.
  kiln::test::GameReplay replay;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    replay = kiln::test::ReplayWholeGame(KILN_PBP_FILE, "2018020400", trace);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["plays"] = replay.expected_plays;
  state.counters["drives"] = static_cast<double>(replay.drives);
  state.counters["virtual_seconds"] = replay.virtual_seconds;
  // Plays of one replay times replays, over their summed time: 150 plays replayed once in 30 s
  // would give 5.
  state.counters["plays_per_second"] =
      replay.expected_plays * static_cast<double>(state.iterations()) / seconds;
  // With an error code, a trace that cannot be removed does not throw.
  std::error_code ec;
  std::filesystem::remove(trace, ec);
}
// Fixed at one iteration, so the library does not repeat a whole game to fill its minimum time.
BENCHMARK(BM_WholeGameReplay)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// Expands to main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
