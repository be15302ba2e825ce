// Frame cost of a tracker-like scene at 1280x720 off-screen: a textured field, a few
// meshes, play lines (solid, dotted, additive) and 500 2D quads each with a text label.
// Reports frames per second (wall clock, GL work finished every frame) and the CPU
// milliseconds a frame costs the whole process, which on the software renderer includes
// its raster threads.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Display.h"
#include "engine/render/Draw2D.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextRenderer.h"

namespace engine::render {
namespace {

// Draws one unchanging scene over and over while the benchmark library times it. Stripes paints
// the field picture, Scene owns the display, the renderers and the data made once, and the
// benchmark function times Frame. Scene::Open must have returned true before Frame is called,
// since the renderer pointers are null until then. A frame runs the camera pass first and the 2D
// pass after it, then swaps and ends the frame for the renderer and the text.
PictureRef Stripes() {
  auto p = std::make_shared<Picture>(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      std::uint8_t* px = p->Pixel(x, y);
      // Bands are 32 pixels wide, so there are eight in two alternating greens, each starting with
      // one bright column: x = 64 is bright, x = 65 to 95 the lighter green.
      const bool light = (x / 32) % 2 == 0;
      const bool yard = x % 32 == 0;
      px[0] = yard ? 240 : 40;
      px[1] = yard ? 240 : (light ? 140 : 120);
      px[2] = yard ? 240 : 50;
      px[3] = 255;
    }
  p->alpha = false;
  p->mipmaps = true;
  p->revision = 1;
  return p;
}

struct Scene {
  Display display;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<TextRenderer> text;
  std::unique_ptr<Draw2D> draw2d;
  PictureRef field = Stripes();
  MeshRef plane = Mesh::Plane();
  MeshRef box = Mesh::Box();
  MeshRef disc = Mesh::Disc();
  std::vector<PolylineData> lines;
  std::vector<std::string> labels;

  bool Open() {
    // SDL reads this when its video starts, so it has to be set before the display opens.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SetStderrLogging(false);
    DisplayOptions options;
    options.mode = DisplayOptions::Mode::kOffscreen;
    if (!display.Open(options)) return false;
    renderer = std::make_unique<Renderer>(display);
    if (!renderer->Init()) return false;
    text = std::make_unique<TextRenderer>();
    draw2d = std::make_unique<Draw2D>(*renderer, *text);
    if (!draw2d->Init()) return false;
    const char* shaders[] = {kUnlitColor, kDottedLine, kParticlesAdditive,
                             kUnlitColor, kDottedLine, kUnlitColor};
    for (int k = 0; k < 6; ++k) {
      PolylineData line;
      for (int i = 0; i <= 40; ++i) {
        const float t = static_cast<float>(i) / 40;
        // Each line is an arch of 41 points with x from -40 to 40. For k = 5 the middle point is
        // 0.2 + 8 * 6 / 6 = 8.2 high, for k = 0 about 1.53; z goes from -20 to 20 in steps of 8.
        line.points.push_back(
            {-40 + 80 * t, 0.2f + 8 * std::sin(kPi * t) * (k + 1) / 6.0f, -20 + 8.0f * k});
      }
      line.start_width = line.end_width = 0.65f;
      line.start_color = {1, 0.3f + 0.1f * k, 0.1f, 1};
      line.end_color = {0.2f, 0.4f, 1, 1};
      line.material.shader = shaders[k];
      lines.push_back(line);
    }
    for (int i = 0; i < 500; ++i) {
      std::string label = std::to_string(i);
      label.append(i % 2 ? "\n3rd" : "\n<b>TD</b>");
      labels.push_back(label);
    }
    return true;
  }

  void Frame() {
    renderer->BeginFrame();
    CameraData camera;
    camera.field_of_view = 50;
    camera.position = {0, 45, -70};
    camera.rotation = Quat::Euler({35, 0, 0});
    camera.clear_color = {0.05f, 0.1f, 0.15f, 1};
    renderer->BeginCamera(camera);
    MaterialData field_material;
    field_material.shader = kUnlitTexture;
    field_material.main_tex = field;
    renderer->DrawMesh(plane, Mat4::TRS({0, 0, 0}, {}, {10, 1, 5}), field_material);
    MaterialData solid;
    for (int i = 0; i < 6; ++i) {
      solid.color = {0.9f, 0.2f * i, 0.1f, 1};
      renderer->DrawMesh(
          i % 2 ? box : disc,
          Mat4::TRS({-30.0f + 12 * i, 2, 10}, Quat::Euler({90, 15.0f * i, 0}), {4, 4, 4}), solid);
    }
    MaterialData ghost;
    ghost.color = {1, 1, 1, 0.4f};
    renderer->DrawMesh(box, Mat4::TRS({0, 3, 0}, {}, {6, 6, 6}), ghost);
    for (const PolylineData& line : lines) renderer->DrawPolyline(line);
    renderer->EndCamera();

    draw2d->Begin();
    for (int i = 0; i < 500; ++i) {
      // The integer division i / 25 gives the row: 25 columns by 20 rows. The last quad, i = 499,
      // sits at x = 1232, y = 673 and ends at 1280 and 703, just inside the picture.
      const float x = 8 + static_cast<float>(i % 25) * 51, y = 8 + static_cast<float>(i / 25) * 35;
      draw2d->DrawRect({x, y, 48, 30}, {0, 0, 0, 0.45f});
      TextBlock label;
      label.text = labels[i];
      label.size = 10;
      label.rect = {x, y, 48, 30};
      label.alignment = TextAnchor::kMiddleCenter;
      draw2d->DrawText(label);
    }
    draw2d->End();
    display.Swap();
    renderer->EndFrame();
    text->EndFrame();
  }
};

void BM_TrackerFrame720p(benchmark::State& state) {
  static Scene* scene = nullptr;
  // The library may call this function several times while it settles on an iteration count; the
  // static pointer keeps the scene across those calls.
  if (scene == nullptr) {
    scene = new Scene;
    if (!scene->Open()) {
      state.SkipWithError("no off-screen GL context");
      return;
    }
    // A first frame outside the timed loop keeps first-use costs out of the figures.
    scene->Frame();
    glFinish();
    WritePng(std::string(RENDER_BENCH_OUTPUT) + "/render_bench_frame.png",
             scene->renderer->ReadPixels({0, 0, 1280, 720}));
  }
  for (auto _ : state) {
    scene->Frame();
    glFinish();  // count the GL work of the frame, not just its submission
  }
  // kIsRate divides by elapsed time, which UseRealTime below makes wall time: 300 frames in 2 s
  // give 150.
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = scene->renderer->stats().draw_calls;
}
BENCHMARK(BM_TrackerFrame720p)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace engine::render

BENCHMARK_MAIN();
