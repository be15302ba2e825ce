// The face-paint loader's warm start: from opening the loader scene to the face-paint
// scene being loaded, with the team bundle already in the cache, against kiln-feed as its
// own process on loopback (so the manifest is fetched anew, as on every start). Frames are
// stepped back to back, as the headless runner does; "frames_at_60fps" is the same time in
// frames of a 60 Hz screen. A second figure is the cached read alone: the stored copy read,
// checked against its hash and opened.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/app/Screen.h"
#include "engine/bundles/BundleCache.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/settings/SharedSettings.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/facepaint/GameManager.h"
#include "services/kiln-bundle/BundlePacker.h"
#include "tests/integration/tracker/KilnFeedProcess.h"

namespace {
namespace fs = std::filesystem;

// Frames from the loader scene to the next scene; -1 when the loader stopped short.
long LoaderToNextScene() {
  engine::World world;
  world.onFrameStart.Add([] { engine::net::Pump(); });
  world.LoadSceneImmediate(kiln::GameManager::kLoaderScene);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  long frames = 0;
  while (world.activeSceneIndex() == kiln::GameManager::kLoaderScene &&
         std::chrono::steady_clock::now() < until) {
    world.Step(1.0 / 60);
    ++frames;
  }
  return world.activeSceneIndex() == kiln::GameManager::kLoaderScene + 1 ? frames : -1;
}

void BM_LoaderWarmStartToFacePaintScene(benchmark::State& state) {
  engine::SetStderrLogging(false);
  kiln::host::RegisterAllTypes();
  char pattern[] = "/tmp/kiln_loader_bench_XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  engine::UseSettingsFile((dir / "settings.sqlite").string());
  engine::bundles::BundleCache::SetFolder(dir / "cache");
  const kilnbundle::PackResult packed = kilnbundle::PackFolder(
      KILN_SAMPLE_BUNDLE_SOURCE, dir / "served" / "Android", "facepaintbundle");
  if (!packed.ok) {
    state.SkipWithError(packed.error.c_str());
    return;
  }
  kiln::test::KilnFeedProcess feed({"--bundle-dir", (dir / "served").string()});
  kiln::BuildSettings::Set("faceBundleFolder",
                           feed.Base() + "store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/");
  engine::app::Screen::SetSize(1080, 1920);
  if (LoaderToNextScene() < 0) {  // the cold start fills the cache
    state.SkipWithError("the loader did not reach the face-paint scene");
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (LoaderToNextScene() < 0) {
      state.SkipWithError("the warm start did not reach the face-paint scene");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["frames_at_60fps"] =
      state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) * 60 : 0;
  state.counters["bundle_bytes"] = static_cast<double>(packed.bytes);
  kiln::BuildSettings::Reload();
  engine::UseSettingsFile("");
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_LoaderWarmStartToFacePaintScene)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CachedBundleRead(benchmark::State& state) {
  engine::SetStderrLogging(false);
  char pattern[] = "/tmp/kiln_cache_bench_XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  const kilnbundle::PackResult packed =
      kilnbundle::PackFolder(KILN_SAMPLE_BUNDLE_SOURCE, dir / "Android", "facepaintbundle");
  engine::bundles::BundleCache::SetFolder(dir / "cache");
  while (!engine::bundles::BundleCache::ready()) std::this_thread::yield();
  // Stored as a download would store it.
  const std::string url = "http://127.0.0.1:9/Android/facepaintbundle";
  const auto hash = *engine::bundles::BundleHash::Parse(packed.hash);
  const fs::path file = engine::bundles::BundleCache::FileFor(url, hash);
  fs::create_directories(file.parent_path());
  fs::copy_file(dir / "Android" / "facepaintbundle", file);
  for (auto _ : state) {
    engine::bundles::BundleDownload d =
        engine::bundles::BundleCache::LoadFromCacheOrDownload(url, hash);
    while (!d.IsDone()) std::this_thread::yield();
    if (!d.FromCache()) {
      state.SkipWithError(("not read from the cache: " + d.Error()).c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packed.bytes));
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_CachedBundleRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
