// How long kiln-feed takes to build the documents of the last poll of a recorded game,
// and how large they are (the "bytes" counter).

#include <benchmark/benchmark.h>

#include "services/kiln-feed/FeedDocuments.h"
#include "services/kiln-feed/PlayByPlay.h"

namespace {

// Times the loading of the recording, then the building of three documents at its last play. Those
// three share one Game, made at the first call of TheGame, outside their timed loops. The order of
// its members matters: docs is made from pbp and game, end comes from docs, and last_drive from
// the summary at end.
struct Game {
  kilnfeed::PlayByPlay pbp = kilnfeed::PlayByPlay::Load(KILN_PBP_FILE);
  const kilnfeed::RecordedGame& game = *pbp.Find("2018020400");
  kilnfeed::FeedDocuments docs{pbp, game, {"http://127.0.0.1:8765/store/", "", "", ""}};
  int end = docs.play_count();
  std::string last_drive = docs.Summary(end).drive_id;
};

Game& TheGame() {
  static Game game;
  return game;
}

void BM_LoadRecording(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kilnfeed::PlayByPlay::Load(KILN_PBP_FILE));
}
BENCHMARK(BM_LoadRecording)->Unit(benchmark::kMillisecond);

void BM_Drives(benchmark::State& state) {
  Game& g = TheGame();
  std::size_t bytes = 0;
  // Overwritten, not summed, so the counter gives the size of one document however many iterations
  // run.
  for (auto _ : state) bytes = g.docs.Drives(g.end).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Drives)->Unit(benchmark::kMicrosecond);

void BM_Plays(benchmark::State& state) {
  Game& g = TheGame();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = g.docs.Plays(g.last_drive, g.end)->size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Plays)->Unit(benchmark::kMicrosecond);

void BM_BoxScore(benchmark::State& state) {
  Game& g = TheGame();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = g.docs.BoxScore(g.end).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BoxScore)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
