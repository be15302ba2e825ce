// Frames of the demo scene at 1280x720 off-screen, and the UI layout and drawing cost of a
// screen of 500 elements, of 500 labelled quads and of the tracker's panels with the
// statistics open. Besides the wall time, each UI benchmark reports the draw calls of its
// last frame and `cpu_ms`: the CPU time of the whole process per frame, which on the
// software renderer includes its raster threads.

#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/panels/PanelsScene.h"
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
#include "module/tracker/panels/SideStatPanel.h"
#include "module/tracker/panels/TopGameInfoPanel.h"

namespace {

using engine::render::FrameRenderer;

FrameRenderer& Frame() {
  static FrameRenderer* frame = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::SetStderrLogging(false);
    kiln::host::RegisterAllTypes();
    auto* f = new FrameRenderer();
    const auto o = engine::render::DisplayOptions::Offscreen(1280, 720);
    if (!f->Open(o)) std::abort();
    return f;
  }();
  return *frame;
}

// Waits for the GL work so the time covers the whole frame, not just its submission.
void Finish(FrameRenderer& f) { benchmark::DoNotOptimize(f.renderer().ReadPixels({0, 0, 1, 1})); }

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs `frame` once per iteration and reports the process CPU time per frame.
template <class F>
void TimeFrames(benchmark::State& state, F frame) {
  const double start = CpuSeconds();
  for (auto _ : state) frame();
  const double frames =
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["cpu_ms"] = (CpuSeconds() - start) * 1000 / frames;
}

// The UI pass alone: layout and 2D drawing over a cleared screen.
void DrawUi(FrameRenderer& frame, engine::World& world) {
  frame.renderer().BeginFrame();
  frame.draw2d().Begin();
  frame.ui().Render(world, frame.draw2d(), 1280, 720);
  frame.draw2d().End();
  frame.Present();
  Finish(frame);
}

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
  DrawUi(frame, world);  // texts rendered and pictures uploaded once
  TimeFrames(state, [&] { DrawUi(frame, world); });
  state.counters["elements"] = static_cast<double>(frame.ui().elements().size());
  state.counters["draw_calls"] = frame.renderer().stats().draw_calls;
}
BENCHMARK(BM_UiLayoutAndDraw500)->Unit(benchmark::kMillisecond)->UseRealTime();

// 500 pictured quads in a 25 x 20 grid, each with a two-line label over it.
void BuildLabelledQuads(engine::World& world) {
  auto* canvas = world.CreateGameObject("Canvas");
  canvas->AddComponent<engine::ui::Canvas>();
  for (int i = 0; i < 500; ++i) {
    auto* quad = world.CreateGameObject("Quad", &canvas->transform());
    auto* rt = quad->AddComponent<engine::ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = {8 + static_cast<float>(i % 25) * 51,
                            8 + static_cast<float>(i / 25) * 35};
    rt->sizeDelta = {48, 30};
    quad->AddComponent<engine::ui::Image>()->sprite.name = "UI/panel";
    auto* label = world.CreateGameObject("Label", &quad->transform());
    auto* lrt = label->AddComponent<engine::ui::RectTransform>();
    lrt->anchorMin = {0, 0};
    lrt->anchorMax = {1, 1};
    lrt->sizeDelta = {0, 0};
    auto* t = label->AddComponent<engine::ui::Text>();
    t->text = std::to_string(i) + (i % 2 ? "\n3rd" : "\n<b>TD</b>");
    t->fontSize = 10;
    t->alignment = engine::TextAnchor::kMiddleCenter;
    t->color = engine::Color::White();
  }
}

void BM_UiLabelledQuads500(benchmark::State& state) {
  FrameRenderer& frame = Frame();
  engine::World world;
  BuildLabelledQuads(world);
  DrawUi(frame, world);
  TimeFrames(state, [&] { DrawUi(frame, world); });
  state.counters["draw_calls"] = frame.renderer().stats().draw_calls;
}
BENCHMARK(BM_UiLabelledQuads500)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shipped tracker scene in game: the header filled from a box score, both logos, and
// the statistics panel slid open with 20 rows.
struct TrackerPanels : kiln::bench::PanelsScene {
  TrackerPanels() {
    controller->Quarter = "Q2";
    controller->GameTime = "4:15";
    auto box = kiln::bench::InGameBox();
    for (int n = 0; n < 20; ++n) {
      const std::string v = std::to_string(10 + n);
      box->Stats.push_back({"STAT " + std::to_string(n), v, v, "7", "7", "40"});
    }
    Find<kiln::TopGameInfoPanel>("PanelsCanvas/Header")->OnBoxScoreDataAvailable(box);
    auto* side = Find<kiln::SideStatPanel>("PanelsCanvas/StatsArea");
    side->LoadBoxGameView(*box);
    controller->LoadTeamLogo(Logo(0xE3, 0x18, 0x37), 'H');
    controller->LoadTeamLogo(Logo(0x4B, 0x92, 0xDB), 'A');
    side->ClickStatsButton();
    for (int i = 0; i < 120; ++i) world.Step(1.0 / 60);  // the slide ends
  }
  static engine::PictureRef Logo(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto p = std::make_shared<engine::Picture>(128, 128);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        std::uint8_t* px = p->Pixel(x, y);
        const bool inside = (x - 64) * (x - 64) + (y - 64) * (y - 64) < 60 * 60;
        px[0] = r;
        px[1] = g;
        px[2] = b;
        px[3] = inside ? 255 : 0;
      }
    p->revision = 1;
    return p;
  }
};

void BM_TrackerPanelsUi(benchmark::State& state) {
  FrameRenderer& frame = Frame();
  TrackerPanels scene;
  DrawUi(frame, scene.world);
  TimeFrames(state, [&] { DrawUi(frame, scene.world); });
  state.counters["elements"] = static_cast<double>(frame.ui().elements().size());
  state.counters["draw_calls"] = frame.renderer().stats().draw_calls;
}
BENCHMARK(BM_TrackerPanelsUi)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same UI with one text showing a string never drawn before, each frame (a clock that
// counts): the text page's bytes sent to GL per frame.
void BM_TrackerPanelsNewStringEachFrame(benchmark::State& state) {
  FrameRenderer& frame = Frame();
  TrackerPanels scene;
  auto* clock = scene.world.CreateGameObject(
      "Clock", &scene.world.FindAnyByPath("PanelsCanvas")->transform());
  auto* rt = clock->AddComponent<engine::ui::RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
  rt->anchoredPosition = {20, 120};
  rt->sizeDelta = {200, 30};
  auto* text = clock->AddComponent<engine::ui::Text>();
  text->fontSize = 20;
  text->color = engine::Color::White();
  int n = 0;
  text->text = "0:00";
  DrawUi(frame, scene.world);
  const std::uint64_t before = frame.renderer().textures().uploaded_bytes();
  TimeFrames(state, [&] {
    ++n;
    text->text = std::to_string(n / 60) + ":" + std::to_string(n % 60) + "." + std::to_string(n);
    DrawUi(frame, scene.world);
  });
  state.counters["upload_bytes"] =
      static_cast<double>(frame.renderer().textures().uploaded_bytes() - before) /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["draw_calls"] = frame.renderer().stats().draw_calls;
}
BENCHMARK(BM_TrackerPanelsNewStringEachFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole frame of the same scene: the field's cameras, then the panels over them.
void BM_TrackerPanelsFrame(benchmark::State& state) {
  FrameRenderer& frame = Frame();
  TrackerPanels scene;
  scene.world.onRender.Add([&] { frame.Render(scene.world); });
  auto step = [&] {
    scene.world.Step(1.0 / 60);
    frame.Present();
    Finish(frame);
  };
  step();
  TimeFrames(state, step);
  state.counters["draw_calls"] = frame.renderer().stats().draw_calls;
}
BENCHMARK(BM_TrackerPanelsFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
