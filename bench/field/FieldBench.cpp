// Per-frame cost of the football field with a full drive chart: the field layout with the
// markers and lines of a long drive on it and the current play's curve growing. Reports
// the engine's own frame step (components, tasks, tweens) and a whole frame drawn
// off-screen at 1920x1080 with the GL work finished, as frames per second.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/RendererComponent.h"
#include "module/launch/DisplayTypes.h"
#include "module/tracker/field/FieldTypes.h"
#include "module/tracker/field/PlayLine.h"
#include "module/tracker/field/YardLine.h"

namespace kiln {
namespace {

constexpr float kYard = 1.65f;
constexpr int kDrivePlays = 16;

struct Field {
  engine::World world;
  PlayLine* play_line = nullptr;
  YardLine* down_line = nullptr;
  YardLine* scrimmage_line = nullptr;
  float spot = -82.5f + 5 * kYard;

  Field() {
    engine::SetStderrLogging(false);
    engine::render::RegisterRenderTypes();
    RegisterDisplayTypes();
    RegisterFieldTypes();
    world.LoadSceneFile(engine::Resources::ScenesRoot() / "field.json");
    play_line = world.Find("PlayLineRoot")->GetComponent<PlayLine>();
    down_line = world.FindWithTag("DownLine")->GetComponent<YardLine>();
    scrimmage_line = world.FindWithTag("ScrimmageLine")->GetComponent<YardLine>();
    world.Step(1.0 / 60);
  }

  void Marker() {
    engine::GameObject* marker = world.Instantiate(play_line->PlayPointC.get());
    marker->tag = "Marker";
    marker->transform().SetParent(&play_line->transform());
    marker->transform().SetPosition(play_line->PlayPointA->transform().position());
    marker->SetActive(true);
  }

  // One play of the drive: alternately a run and a completed pass of five yards.
  void Play(int n) {
    play_line->ResetLines();
    world.Step(1.0 / 60);
    play_line->PlayPointA->transform().localPosition = {spot, -2, 0};
    play_line->PlayPointA->SetActive(true);
    scrimmage_line->transform().localPosition.x = spot;
    scrimmage_line->AnimateScrimmageLine();
    down_line->transform().localPosition.x = spot + 10 * kYard;
    down_line->AnimateDownLine();
    float end = spot + 5 * kYard;
    Marker();
    if (n % 2 == 0) {
      play_line->PlayPointC->transform().localPosition = {end, -2, 0};
      play_line->PlayPointC->SetActive(true);
      play_line->DrawStraightLine("D22B3A", false);
    } else {
      play_line->PlayPointB->transform().localPosition = {end, -2, 0};
      play_line->PlayPointB->SetActive(true);
      play_line->DrawCurvedLine("D22B3A", true);
    }
    for (int i = 0; i < 80; ++i) world.Step(1.0 / 60);
    spot = end;
  }

  void FullDrive() {
    for (int n = 0; n < kDrivePlays; ++n) Play(n);
    // The play on screen: a long pass, its arc restarted whenever it has grown.
    play_line->PlayPointB->transform().localPosition = {spot + 30 * kYard, -2, 0};
    play_line->ResetLines();
    play_line->DrawCurvedLine("D22B3A", true);
  }
};

void BM_FieldStep(benchmark::State& state) {
  Field field;
  field.FullDrive();
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 70 == 0) field.play_line->DrawCurvedLine("D22B3A", true);
    field.world.Step(1.0 / 60);
  }
  state.counters["chart_children"] = static_cast<double>(field.play_line->transform().childCount());
}
BENCHMARK(BM_FieldStep)->Unit(benchmark::kMicrosecond);

void BM_FieldFrame1080p(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine::render::FrameRenderer frame_renderer;
  const auto options = engine::render::DisplayOptions::Offscreen(1920, 1080);
  if (!frame_renderer.Open(options)) {
    state.SkipWithError("no off-screen GL context");
    return;
  }
  Field field;
  field.FullDrive();
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 70 == 0) field.play_line->DrawCurvedLine("D22B3A", true);
    field.world.Step(1.0 / 60);
    frame_renderer.Invalidate();  // the cost of drawing it, also when nothing moved
    frame_renderer.Render(field.world);
    glFinish();  // count the GL work of the frame, not just its submission
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = frame_renderer.renderer().stats().draw_calls;
}
BENCHMARK(BM_FieldFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
}  // namespace kiln

BENCHMARK_MAIN();
