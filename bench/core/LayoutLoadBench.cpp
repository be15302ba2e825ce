// Loading and tearing down large layouts: 10,000, 100,000 and 1,000,000 objects, each with
// one component, laid out flat at the top level, flat under one root, and as chains of the
// deepest nesting a layout may have. Each run reports load_s (parse excluded: the document
// is built beforehand), teardown_s (the world ending with everything in it), unload_s (every
// top-level object destroyed and the frame that removes them, as a scene change does) and
// the objects per second of load and teardown together. BM_TeardownAmongRunningWork ends a
// world in which every tenth object runs a task, a repeating call and a tween.

#include <benchmark/benchmark.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layout.h"
#include "engine/core/Log.h"
#include "engine/core/Tween.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

class Counter : public engine::Component {
 public:
  int count = 0;
  static void Declare(engine::Declaration<Counter>& d) { d.Field("count", &Counter::count); }
};

// Keeps a task, a repeating call and an endless tween running from its start on.
class Busy : public engine::Component {
 public:
  static engine::Task Loop() {
    for (;;) co_await engine::NextFrame();
  }
  void Start() override {
    StartTask(Loop());
    InvokeRepeating([] {}, 1, 1);
    engine::TweenScaleZ(transform(), 2, 1).SetLoops(-1);
  }
  static void Declare(engine::Declaration<Busy>&) {}
};

json Object(int i) {
  return {{"name", "O" + std::to_string(i)},
          {"position", {i % 100, 0, i / 100}},
          {"components", json::array({{{"type", "Counter"}, {"fields", {{"count", i}}}}})}};
}

enum class Shape { kTopLevel, kUnderOneRoot, kDeepChains };

json Document(Shape shape, int objects) {
  json list = json::array();
  if (shape == Shape::kTopLevel) {
    for (int i = 0; i < objects; ++i) list.push_back(Object(i));
  } else if (shape == Shape::kUnderOneRoot) {
    json root = {{"name", "Root"}, {"children", json::array()}};
    for (int i = 1; i < objects; ++i) root["children"].push_back(Object(i));
    list.push_back(std::move(root));
  } else {
    const int depth = engine::Layout::kMaxDepth;
    for (int made = 0; made < objects; made += depth) {
      json chain = Object(made + depth - 1);
      for (int level = depth - 2; level >= 0; --level) {
        json parent = Object(made + level);
        parent["children"] = json::array({std::move(chain)});
        chain = std::move(parent);
      }
      list.push_back(std::move(chain));
    }
  }
  return {{"objects", std::move(list)}};
}

void LoadAndTearDown(benchmark::State& state, Shape shape) {
  engine::SetStderrLogging(false);
  engine::TypeRegistry::Register<Counter>("Counter");
  const int objects = static_cast<int>(state.range(0));
  const json doc = Document(shape, objects);
  double load = 0, teardown = 0, unload = 0;
  for (auto _ : state) {
    auto world = std::make_unique<engine::World>();
    auto start = Clock::now();
    engine::Layout::Load(doc, "bench.json");
    auto loaded = Clock::now();
    world.reset();
    auto gone = Clock::now();
    load += std::chrono::duration<double>(loaded - start).count();
    teardown += std::chrono::duration<double>(gone - loaded).count();

    world = std::make_unique<engine::World>();
    auto roots = engine::Layout::Load(doc, "bench.json");
    world->Step(1.0 / 60);  // the start hooks, out of the way
    auto unload_start = Clock::now();
    for (engine::GameObject* go : roots) world->Destroy(go);
    world->Step(1.0 / 60);
    unload += std::chrono::duration<double>(Clock::now() - unload_start).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["load_s"] = load / n;
  state.counters["teardown_s"] = teardown / n;
  state.counters["unload_s"] = unload / n;
  state.counters["objects_per_s"] = objects * n / (load + teardown);
}

void BM_TeardownAmongRunningWork(benchmark::State& state) {
  engine::SetStderrLogging(false);
  engine::TypeRegistry::Register<Counter>("Counter");
  engine::TypeRegistry::Register<Busy>("Busy");
  const int objects = static_cast<int>(state.range(0));
  json doc = Document(Shape::kTopLevel, objects);
  for (int i = 0; i < objects; i += 10) doc["objects"][i]["components"][0] = {{"type", "Busy"}};
  double teardown = 0;
  for (auto _ : state) {
    auto world = std::make_unique<engine::World>();
    engine::Layout::Load(doc, "bench.json");
    world->Step(1.0 / 60);
    world->Step(1.0 / 60);
    auto start = Clock::now();
    world.reset();
    teardown += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["teardown_s"] = teardown / static_cast<double>(state.iterations());
}

void BM_TopLevel(benchmark::State& state) { LoadAndTearDown(state, Shape::kTopLevel); }
void BM_UnderOneRoot(benchmark::State& state) { LoadAndTearDown(state, Shape::kUnderOneRoot); }
void BM_DeepChains(benchmark::State& state) { LoadAndTearDown(state, Shape::kDeepChains); }

// One pass each: the large sizes take seconds, and one pass shows a quadratic step plainly.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_TopLevel)->Apply(Sizes);
BENCHMARK(BM_UnderOneRoot)->Apply(Sizes);
BENCHMARK(BM_DeepChains)->Apply(Sizes);
BENCHMARK(BM_TeardownAmongRunningWork)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
