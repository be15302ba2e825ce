// Per-frame cost of the engine core: per-frame hooks, running tasks and endless tweens.
// Each benchmark reports ns_per_object, the frame's time divided by the number of objects
// (components, tasks or tweens) it stepped.

#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Tween.h"
#include "engine/core/World.h"

namespace {

constexpr double kFrame = 1.0 / 60;

class Tiny : public engine::Component {
 public:
  int frames = 0;
  void Update() override { ++frames; }
};

class TaskOwner : public engine::Component {
 public:
  static engine::Task Loop(int* steps) {
    for (;;) {
      ++*steps;
      co_await engine::NextFrame();
    }
  }
};

// Steps frames while timing them, and reports the time per stepped object.
void StepFrames(benchmark::State& state, engine::World& world, int objects) {
  world.Step(kFrame);  // start hooks and first waits out of the way
  std::chrono::nanoseconds total{0};
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    world.Step(kFrame);
    total += std::chrono::steady_clock::now() - start;
  }
  state.SetItemsProcessed(state.iterations() * objects);
  state.counters["ns_per_object"] =
      static_cast<double>(total.count()) / static_cast<double>(state.iterations() * objects);
}

void BM_PerFrameHooks(benchmark::State& state) {
  engine::SetStderrLogging(false);
  const int n = static_cast<int>(state.range(0));
  engine::World world;
  for (int i = 0; i < n; ++i) world.CreateGameObject("obj")->AddComponent<Tiny>();
  StepFrames(state, world, n);
}
BENCHMARK(BM_PerFrameHooks)->Arg(10000);

void BM_RunningTasks(benchmark::State& state) {
  engine::SetStderrLogging(false);
  const int n = static_cast<int>(state.range(0));
  engine::World world;
  auto* owner = world.CreateGameObject("owner")->AddComponent<TaskOwner>();
  int steps = 0;
  for (int i = 0; i < n; ++i) owner->StartTask(TaskOwner::Loop(&steps));
  StepFrames(state, world, n);
  benchmark::DoNotOptimize(steps);
}
BENCHMARK(BM_RunningTasks)->Arg(1000)->Arg(10000);

void BM_EndlessTweens(benchmark::State& state) {
  engine::SetStderrLogging(false);
  const int n = static_cast<int>(state.range(0));
  engine::World world;
  for (int i = 0; i < n; ++i) {
    engine::GameObject* go = world.CreateGameObject("tweened");
    engine::TweenScaleX(go->transform(), 2, 1).SetLoops(-1);
  }
  StepFrames(state, world, n);
}
BENCHMARK(BM_EndlessTweens)->Arg(1000);

}  // namespace
