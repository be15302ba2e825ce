// Frames of the demo scene at 1280x720 off-screen, and the UI layout and drawing cost of a
// screen of 500 elements.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/render/FrameRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"
#include "host/ModuleSetup.h"

namespace {

using engine::render::FrameRenderer;

FrameRenderer& Frame() {
  static FrameRenderer* frame = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::SetStderrLogging(false);
    kiln::host::RegisterAllTypes();
    auto* f = new FrameRenderer();
    engine::render::DisplayOptions o;
    o.width = 1280;
    o.height = 720;
    o.mode = engine::render::DisplayOptions::Mode::kOffscreen;
    if (!f->Open(o)) std::abort();
    return f;
  }();
  return *frame;
}

// Waits for the GL work so the time covers the whole frame, not just its submission.
void Finish(FrameRenderer& f) { benchmark::DoNotOptimize(f.renderer().ReadPixels({0, 0, 1, 1})); }

void BM_DemoSceneFrame(benchmark::State& state) {
  FrameRenderer& frame = Frame();
  engine::World world;
  world.onRender.Add([&] {
    frame.Invalidate();  // the cost of drawing it, also when nothing moved
    frame.Render(world);
  });
  world.LoadSceneFile(engine::Resources::ScenesRoot() / "demo.json");
  for (int i = 0; i < 10; ++i) world.Step(1.0 / 60);  // past start-up and the first uploads
  for (auto _ : state) {
    world.Step(1.0 / 60);
    frame.Present();
    Finish(frame);
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = frame.renderer().stats().draw_calls;
}
BENCHMARK(BM_DemoSceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// 500 elements: 25 panels with a group, each holding 19 children (images, texts, buttons).
void BuildScreen(engine::World& world) {
  auto* canvas = world.CreateGameObject("Canvas");
  canvas->AddComponent<engine::ui::Canvas>();
  for (int p = 0; p < 25; ++p) {
    auto* panel = world.CreateGameObject("Panel", &canvas->transform());
    auto* rt = panel->AddComponent<engine::ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = {static_cast<float>(p % 5) * 250, static_cast<float>(p / 5) * 140};
    rt->sizeDelta = {240, 130};
    panel->AddComponent<engine::ui::CanvasGroup>()->alpha = 0.9f;
    panel->AddComponent<engine::ui::Image>()->color = {0.2f, 0.2f, 0.3f, 1};
    for (int c = 0; c < 19; ++c) {
      auto* child = world.CreateGameObject("E", &panel->transform());
      auto* crt = child->AddComponent<engine::ui::RectTransform>();
      crt->anchorMin = crt->anchorMax = crt->pivot = {0, 0};
      crt->anchoredPosition = {static_cast<float>(c % 5) * 48, static_cast<float>(c / 5) * 32};
      crt->sizeDelta = {44, 28};
      if (c % 3 == 0) {
        auto* t = child->AddComponent<engine::ui::Text>();
        t->text = "Item <b>" + std::to_string(c) + "</b>";
        t->fontSize = 12;
        t->color = engine::Color::White();
      } else {
        auto* image = child->AddComponent<engine::ui::Image>();
        image->sprite.name = "UI/panel";
        if (c % 3 == 2) child->AddComponent<engine::ui::Button>();
      }
    }
  }
}

void BM_UiLayout500(benchmark::State& state) {
  engine::World world;
  BuildScreen(world);
  std::vector<engine::ui::UiElement> elements;
  for (auto _ : state) {
    engine::ui::UiLayout::Build(world, 1280, 720, elements);
    benchmark::DoNotOptimize(elements.data());
  }
  state.counters["elements"] = static_cast<double>(elements.size());
}
BENCHMARK(BM_UiLayout500)->Unit(benchmark::kMicrosecond);

void BM_UiLayoutAndDraw500(benchmark::State& state) {
  FrameRenderer& frame = Frame();
  engine::World world;
  BuildScreen(world);
  auto draw = [&] {
    frame.renderer().BeginFrame();
    frame.draw2d().Begin();
    frame.ui().Render(world, frame.draw2d(), 1280, 720);
    frame.draw2d().End();
    frame.Present();
    Finish(frame);
  };
  draw();  // texts rendered and pictures uploaded once
  for (auto _ : state) draw();
  state.counters["elements"] = static_cast<double>(frame.ui().elements().size());
  state.counters["draw_calls"] = frame.renderer().stats().draw_calls;
}
BENCHMARK(BM_UiLayoutAndDraw500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
