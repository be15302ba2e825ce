// The face-paint scene dressed from the sample team bundle: from the scene's first frame to
// the loading panel letting go (pictures decoded on a worker, then mask buttons copied from
// their template, the screen styled and the first mask put on the face in one frame), with
// the longest frame on the way; every picture of the bundle decoded; one mask tap.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/bundles/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/face/FaceTracker.h"
#include "engine/settings/SharedSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/facepaint/GameManager.h"
#include "services/kiln-bundle/BundlePacker.h"

namespace {
namespace fs = std::filesystem;

struct Setup {
  fs::path dir;
  std::string bytes;

  Setup() {
    engine::SetStderrLogging(false);
    kiln::host::RegisterAllTypes();
    char pattern[] = "/tmp/kiln_paint_bench_XXXXXX";
    dir = mkdtemp(pattern);
    engine::UseSettingsFile((dir / "settings.sqlite").string());
    // The loader stops before any download; the bench hands it the bundle.
    kiln::BuildSettings::Set("faceBundleFolder", "");
    engine::face::FaceTracker::SetDefaultSource((dir / "no-camera.mp4").string());
    auto packed =
        kilnbundle::PackFolder(KILN_SAMPLE_BUNDLE_SOURCE, dir / "Android", "facepaintbundle");
    if (!packed.ok) return;
    std::ifstream in(dir / "Android" / "facepaintbundle", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ~Setup() {
    engine::UseSettingsFile("");
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::shared_ptr<engine::bundles::AssetBundle> Bundle() const {
    std::string error;
    return engine::bundles::AssetBundle::FromBytes(bytes, "facepaintbundle", &error);
  }
};

void OpenScene(engine::World& world, std::shared_ptr<engine::bundles::AssetBundle> bundle) {
  auto* loader = world.CreateGameObject("GameManager")->AddComponent<kiln::GameManager>();
  loader->asset_bundle = std::move(bundle);
  world.LoadSceneFile(engine::Resources::ScenesRoot() / "facepaint.json");
}

void BM_DressSceneFromSampleBundle(benchmark::State& state) {
  Setup setup;
  if (setup.bytes.empty()) {
    state.SkipWithError("the sample bundle could not be packed");
    return;
  }
  for (auto _ : state) {
    engine::World world;
    OpenScene(world, setup.Bundle());
    // Frames back to back until the loading panel lets go; the longest frame is the one
    // that dresses the scene.
    auto* panel =
        world.FindAnyByPath("Canvas/BackGroundImage")->GetComponent<engine::ui::CanvasGroup>();
    const auto start = std::chrono::steady_clock::now();
    double longest = 0;
    int frames = 0;
    while (panel->blocksRaycasts && frames < 100000) {
      const auto t0 = std::chrono::steady_clock::now();
      world.Step(1.0 / 60);
      longest = std::max(
          longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      ++frames;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    state.counters["longest_frame_ms"] =
        benchmark::Counter(longest * 1000, benchmark::Counter::kAvgIterations);
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    if (!world.FindAnyByPath("Canvas/MaskRow/IconScrollPanel/MaskButtonIcon")) {
      state.SkipWithError("no mask button was built");
      break;
    }
  }
}
BENCHMARK(BM_DressSceneFromSampleBundle)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every picture of the bundle decoded, as the reading does for the ones it shows.
void BM_DecodeSampleBundlePictures(benchmark::State& state) {
  Setup setup;
  auto bundle = setup.Bundle();
  if (!bundle) {
    state.SkipWithError("the sample bundle could not be opened");
    return;
  }
  for (auto _ : state) {
    for (const auto& name : bundle->GetAllAssetNames()) {
      if (name.ends_with(".png")) benchmark::DoNotOptimize(bundle->LoadTexture(name));
    }
  }
}
BENCHMARK(BM_DecodeSampleBundlePictures)->Unit(benchmark::kMillisecond);

void BM_MaskTap(benchmark::State& state) {
  Setup setup;
  engine::World world;
  OpenScene(world, setup.Bundle());
  auto* panel =
      world.FindAnyByPath("Canvas/BackGroundImage")->GetComponent<engine::ui::CanvasGroup>();
  for (int i = 0; i < 100000 && panel->blocksRaycasts; ++i) world.Step(1.0 / 60);
  engine::GameObject* button = world.FindAnyByPath("Canvas/MaskRow/IconScrollPanel/MaskButtonIcon");
  if (!button) {
    state.SkipWithError("no mask button was built");
    return;
  }
  auto* b = button->GetComponent<engine::ui::Button>();
  for (auto _ : state) b->Press();
}
BENCHMARK(BM_MaskTap)->Unit(benchmark::kMicrosecond);

}  // namespace
