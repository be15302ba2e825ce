// What a whole frame costs the process in CPU milliseconds, drawn off-screen through the
// same passes and display set-up as `kiln run --headless`: a trivial frame (an empty scene
// with one clearing camera), the tracker with a full drive chart (a recorded game served
// in process, simulation mode, a drive of many plays presented), and the face-paint scene
// dressed from the sample bundle with the demo clip as its camera. Each frame runs the
// world step, presents and waits for the GL work (on the software renderer its raster
// threads are part of the process time). Frames are timed as the runner draws them: the
// tracker's chart keeps a marker pulsing, so each of its frames is drawn, but only where it
// changed; "Repainted" times the same frames drawn whole each time, as a frame where
// everything moves would be. The trivial frame never changes, so it is always drawn whole
// (else it would not be drawn at all). At the end a table gives each figure (the median
// of repeated runs, with their spread) and its ratio to the trivial frame at the same size; a PNG
// of every benchmarked frame is saved beside the program. The last timed frame is also drawn once
// more whole, with nothing kept from frame to frame, and the pixels that differ are
// counted (px_vs_direct: 0 when neither the kept static layer nor drawing in part changes
// anything).

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/bundles/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/face/FaceTracker.h"
#include "engine/net/Request.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/RendererComponent.h"
#include "engine/render/SceneCamera.h"
#include "engine/settings/SharedSettings.h"
#include "engine/ui/CanvasGroup.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/facepaint/GameManager.h"
#include "module/launch/LaunchSettings.h"
#include "module/tracker/feeds/GameController.h"
#include "services/kiln-bundle/BundlePacker.h"
#include "services/kiln-feed/FeedServer.h"
#include "tests/support/FinishedGameFeed.h"

namespace {
namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60;
// Frames timed per figure (each figure's set-up runs once).
constexpr int kFrames = 240;

// A temporary settings file for one scene's set-up, removed with it.
struct Scratch {
  fs::path dir;
  Scratch() {
    char pattern[] = "/tmp/kiln_frame_cost_XXXXXX";
    if (mkdtemp(pattern)) dir = pattern;
    engine::UseSettingsFile((dir / "settings.sqlite").string());
    kiln::BuildSettings::Reload();
  }
  ~Scratch() {
    engine::UseSettingsFile("");
    kiln::BuildSettings::Reload();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// The screen and the off-screen display at the benchmark's size (its two arguments), as
// the runner opens them.
struct Screen {
  engine::render::FrameRenderer frame;
  int width = 0, height = 0;

  bool Open(benchmark::State& state) {
    width = static_cast<int>(state.range(0));
    height = static_cast<int>(state.range(1));
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::app::Screen::Reset();
    engine::app::Screen::SetSize(width, height);
    const auto display = engine::render::DisplayOptions::Offscreen(width, height);
    if (frame.Open(display)) return true;
    state.SkipWithError("no off-screen GL context");
    return false;
  }
  // The world draws on this screen whenever it steps.
  void Show(engine::World& world) {
    world.onRender.Add([this, &world] { frame.Render(world); });
  }
  std::string Png(const std::string& scene) const {
    return "frame_cost_" + scene + "_" + std::to_string(width) + "x" + std::to_string(height) +
           ".png";
  }
};

// An empty scene with one clearing camera, shown on `screen`: the trivial frame.
struct TrivialScene {
  engine::World world;
  explicit TrivialScene(Screen& screen) {
    screen.Show(world);
    auto* camera =
        world.CreateGameObject("Main Camera")->AddComponent<engine::render::SceneCamera>();
    camera->backgroundColor = {0.06f, 0.11f, 0.18f, 1};
  }
};

// The CPU time the whole process has used, in seconds.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One frame as the runner draws it: the world's step (which renders through onRender),
// the present, and the GL work finished so that it is counted. `whole`: drawn whole even
// where it looks like the last frame.
void DrawFrame(engine::World& world, engine::render::FrameRenderer& frame, bool whole = true) {
  if (whole) frame.Invalidate();
  world.Step(kFrame);
  frame.Present();
  glFinish();
}

// The frame drawn once more without stepping and with nothing marked static, so every item
// is drawn directly: how many pixels differ from `kept`, the frame as it was drawn.
int PixelsUnlikeDirectDrawing(engine::World& world, Screen& screen, const engine::Picture& kept) {
  std::vector<engine::render::RendererComponent*> marked;
  for (engine::Transform* root : world.roots()) {
    if (!root) continue;
    for (auto* r :
         root->gameObject()->GetComponentsInChildren<engine::render::RendererComponent>(true)) {
      if (r->isStatic) marked.push_back(r);
    }
  }
  for (auto* r : marked) r->isStatic = false;
  screen.frame.Invalidate();
  screen.frame.Render(world);
  const engine::Picture direct = screen.frame.ReadScreen();
  screen.frame.Present();
  for (auto* r : marked) r->isStatic = true;
  int differing = 0;
  for (std::size_t i = 0; i + 3 < kept.rgba.size() && i + 3 < direct.rgba.size(); i += 4) {
    differing += !std::equal(&kept.rgba[i], &kept.rgba[i] + 3, &direct.rgba[i]);
  }
  return differing;
}

// Times frames of an open world, drawn whole or as the runner draws them; saves the last
// frame as `png`, reports its draw calls, whether it put the static layer back, how many
// frames were drawn in part and how large the last drawn part was, and how the last frame
// compares with drawing every item whole.
//
// With `between`, trivial frames and the world's frames take turns on the same screen, two
// of a kind at a time with the second one timed (so each is timed as it costs after a frame
// like it, its caches and GL state its own): on a shared machine whose speed moves from
// second to second, each pair sees the same spell, so their ratio (counter `ratio`, CPU time
// against CPU time; `cpu_ms` and `trivial_cpu_ms` a frame) holds where figures taken apart
// do not.
void TimeFrames(benchmark::State& state, engine::World& world, Screen& screen,
                const std::string& png, bool whole, TrivialScene* between = nullptr) {
  const auto in_part = screen.frame.frames_drawn_in_part();
  const auto skipped = screen.frame.frames_skipped();
  std::int64_t drawn = 0;
  double trivial_s = 0, frame_s = 0;
  for (auto _ : state) {
    if (between) {
      engine::World::Scope current(between->world);
      DrawFrame(between->world, screen.frame);
      const double start = ProcessSeconds();
      DrawFrame(between->world, screen.frame);
      trivial_s += ProcessSeconds() - start;
    }
    engine::World::Scope current(world);
    if (between) DrawFrame(world, screen.frame, whole);
    const auto before = screen.frame.frames_drawn();
    const double start = ProcessSeconds();
    DrawFrame(world, screen.frame, whole);
    frame_s += ProcessSeconds() - start;
    drawn += screen.frame.frames_drawn() - before;
  }
  // A run that drew nothing timed nothing: it fails rather than counting as fast.
  if (drawn == 0) {
    state.SkipWithError("no frame was drawn");
    return;
  }
  if (between && state.iterations() > 0 && trivial_s > 0) {
    const auto n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = frame_s / n * 1000;
    state.counters["trivial_cpu_ms"] = trivial_s / n * 1000;
    state.counters["ratio"] = frame_s / trivial_s;
  }
  state.counters["in_part"] = static_cast<double>(screen.frame.frames_drawn_in_part() - in_part);
  state.counters["skipped"] = static_cast<double>(screen.frame.frames_skipped() - skipped);
  const engine::render::PixelRect area = screen.frame.last_drawn_area();
  state.counters["drawn_px"] = static_cast<double>(area.width) * area.height;
  const engine::render::RenderStats stats = screen.frame.renderer().stats();
  state.counters["draw_calls"] = stats.draw_calls;
  state.counters["layer_reused"] = stats.layer_reuses;
  screen.frame.Screenshot(std::string(FRAME_COST_OUTPUT) + "/" + png);
  state.counters["px_vs_direct"] =
      PixelsUnlikeDirectDrawing(world, screen, screen.frame.ReadScreen());
}

// Every figure is the CPU time of the whole process per frame, over wall-clock iterations.
void PerFrame(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(kFrames);
}

void BM_Trivial(benchmark::State& state) {
  Screen screen;
  if (!screen.Open(state)) return;
  TrivialScene trivial(screen);
  DrawFrame(trivial.world, screen.frame);
  TimeFrames(state, trivial.world, screen, screen.Png("trivial"), /*whole=*/true);
}
BENCHMARK(BM_Trivial)->Args({1280, 720})->Args({1920, 1080})->Args({720, 1280})->Apply(PerFrame);

// The drive chart as shown: markers and lines under the play-line root.
struct ChartWalk {
  int drive = -1;  // drives moved on from the first to reach it
  int plays = 0, markers = 0, lines = 0;
  int shown() const { return markers + lines; }
};

ChartWalk CountChart(engine::World& world, int drive, int plays) {
  ChartWalk c;
  c.drive = drive;
  c.plays = plays;
  for (engine::GameObject* m : world.FindGameObjectsWithTag("Marker"))
    c.markers += m->activeInHierarchy();
  for (engine::GameObject* l : world.FindGameObjectsWithTag("Line"))
    c.lines += l->activeInHierarchy();
  return c;
}

// Moves the simulation on to the next drive as NEXT DRIVE and NEXT QUARTER do; false after
// the last one.
bool NextDrive(kiln::GameController* gc) {
  const int q = gc->quarterIndexSimulation;
  if (gc->driveIndexSimulation + 1 < static_cast<int>(gc->QuartersList[q].Drive.size())) {
    gc->NextDrive();
  } else if (q + 1 < static_cast<int>(gc->QuartersList.size())) {
    gc->NextQuarter();
    gc->driveIndexSimulation = 0;  // each quarter from its newest drive, as the replay does
  } else {
    return false;
  }
  return true;
}

// Opens the tracker scene and presents drive after drive on the virtual clock, each until
// its last play's drawing has ended. With `stop_at` < 0 it walks the whole game and gives
// the drive with the largest chart; otherwise it stops at that drive, draws a few frames
// and hands the world to `at_stop`.
ChartWalk WalkDrives(Screen& screen, int stop_at,
                     const std::function<void(engine::World&, const ChartWalk&)>& at_stop = {}) {
  engine::net::ClearCache();
  engine::World world;
  world.onFrameStart.Add([] { engine::net::Pump(); });
  // The way to the drive is stepped without drawing; the timed frames are drawn.
  bool draw = false;
  world.onRender.Add([&] {
    if (draw) screen.frame.Render(world);
  });
  world.LoadSceneFile(engine::Resources::ScenesRoot() / "tracker.json");
  kiln::GameController* gc = kiln::GameController::Instance();
  ChartWalk best;
  if (!gc) return best;
  auto presented = [gc] {
    return !gc->PlaysList.empty() &&
           gc->playIndexSimulation > static_cast<int>(gc->PlaysList.size());
  };
  double settled_at = -1;
  int drive = 0;
  for (int f = 0; f < 400000; ++f) {
    DrawFrame(world, screen.frame);
    engine::net::AwaitAnswers(kFrame);
    if (!presented()) continue;
    if (settled_at < 0) settled_at = world.time().time + 6;  // banners and drawing end
    if (world.time().time < settled_at) continue;
    const ChartWalk now = CountChart(world, drive, static_cast<int>(gc->PlaysList.size()));
    if (drive == stop_at) {
      draw = true;
      for (int i = 0; i < 30; ++i) DrawFrame(world, screen.frame);
      if (at_stop) at_stop(world, now);
      return now;
    }
    if (now.shown() > best.shown()) best = now;
    settled_at = -1;
    ++drive;
    if (!NextDrive(gc)) break;
  }
  return best;
}

// What the tracker benchmarks time: the fullest drive's chart as drawn, the same repainted
// whole every frame, or the frames after NEXT DRIVE onto that drive from the one before it
// (banners, play lines drawn one after the other, markers and the description bar).
enum class TrackerFrames { kFullDrive, kFullDriveRepainted, kDriveShown };

// The tracker scene against an in-process feed serving the finished game in simulation
// mode: first the whole game without drawing, to find the drive whose chart shows the most
// markers and lines; then a fresh start up to it (or to the drive before it), drawn.
void TimeTracker(benchmark::State& state, TrackerFrames frames) {
  auto pbp = kilnfeed::PlayByPlay::Load(KILN_PBP_FILE);
  const kilnfeed::RecordedGame* game = pbp.Find(KILN_GAME_ID);
  if (!game) {
    state.SkipWithError("the recorded game is missing");
    return;
  }
  kiln::test::FinishedGameFeed feed(pbp, *game);
  kilnfeed::FeedServer& server = feed.server;
  Scratch scratch;
  kiln::BuildSettings::Set("gameDataBaseUrl", server.BaseUrl());
  kiln::BuildSettings::Set("resourceStoreBaseUrl", server.BaseUrl() + "store/");
  engine::Settings().SetString(kiln::LaunchSettings::kGameId, KILN_GAME_ID);
  engine::Settings().SetInt(kiln::LaunchSettings::kEnableSim, 1);
  engine::Settings().SetInt(kiln::LaunchSettings::kEnableAd, 0);
  engine::net::ClearCache();

  Screen screen;
  if (!screen.Open(state)) return;
  const ChartWalk best = WalkDrives(screen, -1);
  const bool shown = frames == TrackerFrames::kDriveShown;
  if (best.drive < (shown ? 1 : 0)) {
    state.SkipWithError("no drive of the game was presented");
    return;
  }
  const bool whole = frames == TrackerFrames::kFullDriveRepainted;
  const char* png = shown ? "tracker_drive_shown" : whole ? "tracker_repainted" : "tracker";
  // Drawn whole, each tracker frame follows a trivial frame on the same screen (its ratio).
  std::optional<TrivialScene> trivial;
  if (whole) trivial.emplace(screen);
  WalkDrives(
      screen, best.drive - (shown ? 1 : 0), [&](engine::World& world, const ChartWalk& chart) {
        if (shown) {
          // The timed frames start once the drive's plays are in: frames waiting for the
          // answer would show an empty chart.
          kiln::GameController* gc = kiln::GameController::Instance();
          NextDrive(gc);
          for (int f = 0; f < 600 && gc->PlaysList.empty(); ++f) {
            DrawFrame(world, screen.frame, /*whole=*/false);
            engine::net::AwaitAnswers(kFrame);
          }
        }
        TimeFrames(state, world, screen, screen.Png(png), whole, trivial ? &*trivial : nullptr);
        // The chart must have been on the screen: an empty field is not the frame named.
        const ChartWalk after = CountChart(world, chart.drive, chart.plays);
        if (after.shown() == 0) state.SkipWithError("the drive chart was empty");
        if (shown) return;
        state.counters["plays"] = chart.plays;
        state.counters["markers"] = chart.markers;
        state.counters["lines"] = chart.lines;
      });
}

void BM_TrackerFullDrive(benchmark::State& state) { TimeTracker(state, TrackerFrames::kFullDrive); }
void BM_TrackerFullDriveRepainted(benchmark::State& state) {
  TimeTracker(state, TrackerFrames::kFullDriveRepainted);
}
void BM_TrackerDriveShown(benchmark::State& state) {
  TimeTracker(state, TrackerFrames::kDriveShown);
}
BENCHMARK(BM_TrackerFullDrive)->Args({1280, 720})->Args({1920, 1080})->Apply(PerFrame);
BENCHMARK(BM_TrackerFullDriveRepainted)->Args({1280, 720})->Args({1920, 1080})->Apply(PerFrame);
BENCHMARK(BM_TrackerDriveShown)->Args({1280, 720})->Args({1920, 1080})->Apply(PerFrame);

// The face-paint scene dressed from the sample bundle (handed to the loader as the bundle
// bench does), the demo clip as the camera, timed once the loading panel has let go.
void BM_FacePaint(benchmark::State& state) {
  Scratch scratch;
  kiln::BuildSettings::Set("faceBundleFolder", "");
  engine::face::FaceTracker::SetDefaultSource(FRAME_COST_CLIP);
  auto packed =
      kilnbundle::PackFolder(KILN_SAMPLE_BUNDLE_SOURCE, scratch.dir / "Android", "facepaintbundle");
  std::ifstream in(scratch.dir / "Android" / "facepaintbundle", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  std::string error;
  auto bundle = engine::bundles::AssetBundle::FromBytes(bytes, "facepaintbundle", &error);
  if (!packed.ok || !bundle) {
    state.SkipWithError("the sample bundle could not be packed");
    return;
  }
  Screen screen;
  if (!screen.Open(state)) return;
  {
    engine::World world;
    screen.Show(world);
    auto* loader = world.CreateGameObject("GameManager")->AddComponent<kiln::GameManager>();
    loader->asset_bundle = std::move(bundle);
    world.LoadSceneFile(engine::Resources::ScenesRoot() / "facepaint.json");
    auto* panel =
        world.FindAnyByPath("Canvas/BackGroundImage")->GetComponent<engine::ui::CanvasGroup>();
    for (int f = 0; f < 6000 && panel->blocksRaycasts; ++f) DrawFrame(world, screen.frame);
    // A second of the clip, so that the face is found and the mask is on it.
    for (int f = 0; f < 60; ++f) DrawFrame(world, screen.frame);
    TimeFrames(state, world, screen, screen.Png("facepaint"), /*whole=*/false);
  }
  engine::face::FaceTracker::SetDefaultSource("");
}
BENCHMARK(BM_FacePaint)->Args({720, 1280})->Apply(PerFrame);

// Keeps every run's CPU milliseconds per frame for the table at the end.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  struct Row {
    std::string scene, size;
    std::vector<double> cpu_ms;  // one per repetition
    std::vector<double> ratio;   // against the trivial frame drawn in between, where it was
    double draw_calls = 0;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.benchmark_name();  // BM_Scene/W/H/process_time/real_time
      const auto first = name.find('/');
      const auto second = name.find('/', first + 1);
      const auto third = name.find('/', second + 1);
      const std::string scene = name.substr(3, first - 3);
      const std::string size = name.substr(first + 1, second - first - 1) + "x" +
                               name.substr(second + 1, third - second - 1);
      auto row = std::find_if(rows.begin(), rows.end(),
                              [&](const Row& o) { return o.scene == scene && o.size == size; });
      if (row == rows.end()) row = rows.insert(rows.end(), Row{scene, size, {}, {}, 0});
      auto counter = [&](const char* key) -> const double* {
        auto it = r.counters.find(key);
        return it == r.counters.end() ? nullptr : &it->second.value;
      };
      // A frame timed on its own (beside a trivial one) has its own CPU time.
      row->cpu_ms.push_back(counter("cpu_ms") ? *counter("cpu_ms") : r.GetAdjustedCPUTime());
      if (counter("ratio")) row->ratio.push_back(*counter("ratio"));
      if (counter("draw_calls")) row->draw_calls = *counter("draw_calls");
    }
  }
  // Each figure is the median of its repetitions (--benchmark_repetitions), with their
  // spread.
  void PrintTable() {
    std::map<std::string, double> trivial;
    for (const Row& r : rows)
      if (r.scene == "Trivial") trivial[r.size] = Median(r.cpu_ms);
    // In the order the benchmarks are declared, whatever order they ran in.
    const std::vector<std::string> order{"Trivial", "TrackerFullDrive", "TrackerFullDriveRepainted",
                                         "TrackerDriveShown", "FacePaint"};
    auto rank = [&](const Row& r) {
      return std::find(order.begin(), order.end(), r.scene) - order.begin();
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
      return rank(a) != rank(b) ? rank(a) < rank(b) : a.size < b.size;
    });
    std::printf("\n%-26s %-10s %12s %15s %11s %10s\n", "frame", "size", "cpu ms/frame", "min-max",
                "draw calls", "x trivial");
    for (const Row& r : rows) {
      auto t = trivial.find(r.size);
      const auto [lo, hi] = std::minmax_element(r.cpu_ms.begin(), r.cpu_ms.end());
      std::printf("%-26s %-10s %12.2f %7.2f-%-7.2f %11.0f ", r.scene.c_str(), r.size.c_str(),
                  Median(r.cpu_ms), *lo, *hi, r.draw_calls);
      if (!r.ratio.empty()) {
        // Frame by frame against the trivial frame drawn just before it.
        std::printf("%10.2f (each frame after a trivial one)\n", Median(r.ratio));
      } else if (t != trivial.end() && t->second > 0) {
        std::printf("%10.2f\n", Median(r.cpu_ms) / t->second);
      } else {
        std::printf("%10s\n", "-");
      }
    }
  }
  std::vector<Row> rows;
};

}  // namespace

int main(int argc, char** argv) {
  engine::SetStderrLogging(false);
  // Before any component is made, so every type has its layout name.
  kiln::host::RegisterAllTypes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
