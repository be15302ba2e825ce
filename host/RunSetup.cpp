// Sets a run up: checks its files, prepares the process and the module, opens the screen and
// loads the first scene.

#include "host/RunSetup.h"

#include <iostream>
#include <string>

#include "engine/app/Application.h"
#include "engine/app/Screen.h"
#include "engine/bundles/BundleCache.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/face/FaceTracker.h"
#include "engine/render/FrameRenderer.h"
#include "engine/settings/SharedSettings.h"
#include "engine/text/Culture.h"
#include "host/DesktopBridge.h"
#include "host/ModuleSetup.h"
#include "host/RunChecks.h"
#include "module/launch/LaunchSettings.h"
#include "module/tracker/field/PlayTrace.h"

namespace kiln::host {

namespace {

// Each option is an optional, so a value of 0 or an empty string that was given is still written,
// while an option left out keeps whatever the store already holds.
void WriteLaunchSettings(const RunOptions& o) {
  auto& store = engine::Settings();
  if (o.scene_id) store.SetInt(LaunchSettings::kSceneId, *o.scene_id);
  if (o.game_id) store.SetString(LaunchSettings::kGameId, *o.game_id);
  if (o.enable_sim) store.SetInt(LaunchSettings::kEnableSim, *o.enable_sim);
  if (o.enable_ad) store.SetInt(LaunchSettings::kEnableAd, *o.enable_ad);
  if (o.facepaint_url) store.SetString(LaunchSettings::kFacepaintUrl, *o.facepaint_url);
}

// The files a run reads and writes, checked before it starts; "" when all are fine.
std::string CheckFiles(const RunOptions& o, std::filesystem::path* scene_file) {
  // Without a named layout *scene_file stays untouched, which is why LoadFirstScene decides by
  // o.scene_file and not by the path.
  if (!o.scene_file.empty()) {
    std::string error;
    *scene_file = ResolveSceneFile(o.scene_file, &error);
    if (!error.empty()) return "--scene-file: " + error;
  }
  if (!o.dump_file.empty()) {
    if (std::string why = CheckWritable(o.dump_file); !why.empty()) return "--dump: " + why;
  }
  // Every picture's path is tried now, so one due late in a long run is refused at once instead of
  // at its time. The first refusal ends the checks and names its flag.
  for (const auto& shot : o.screenshots) {
    if (std::string why = CheckWritable(shot.file); !why.empty()) return "--screenshot: " + why;
  }
  if (o.record) {
    if (std::string why = CheckWritable(o.record->file); !why.empty()) return "--record: " + why;
  }
  // The pairs hold pointers to the option strings, so nothing is copied; an empty string means the
  // flag was not given.
  for (const auto& [flag, file] :
       {std::pair{"--samples", &o.samples_file}, std::pair{"--clock-file", &o.clock_file},
        std::pair{"--frame-times", &o.frame_times_file}}) {
    if (file->empty()) continue;
    if (std::string why = CheckWritable(*file); !why.empty()) return std::string(flag) + ": " + why;
  }
  return {};
}

}  // namespace

int PrepareProcess(const RunOptions& o, std::filesystem::path* scene_file) {
  if (!o.assets_dir.empty()) engine::Resources::SetAssetsRoot(o.assets_dir);
  if (!o.camera.empty()) engine::face::FaceTracker::SetDefaultSource(o.camera);
  if (!o.bundle_cache_dir.empty()) engine::bundles::BundleCache::SetFolder(o.bundle_cache_dir);
  // The checks come before the settings store is touched, so a refused run leaves no launch
  // settings behind.
  if (std::string error = CheckFiles(o, scene_file); !error.empty()) {
    std::cerr << "kiln run: " << error << "\n";
    return 2;
  }
  // The store has to be chosen before WriteLaunchSettings asks for it through engine::Settings().
  engine::UseSettingsFile(o.settings_file);
  try {
    WriteLaunchSettings(o);
  } catch (const std::exception& e) {
    engine::Log(std::string("The launch settings cannot be written: ") + e.what());
    return 1;
  }
  RegisterAllTypes();
  // Both resets come before SetSize, so the size asked for is set on the fresh state.
  engine::app::Screen::Reset();
  engine::app::Application::Reset();
  engine::app::Screen::SetSize(o.screen_width, o.screen_height);
  return 0;
}

bool PrepareModule(const RunOptions& o) {
  // The test for an empty name comes first, so Open is tried only when a trace was asked for; if
  // it fails, the locale is left unset.
  if (!o.trace_plays_file.empty() && !PlayTrace::Open(o.trace_plays_file)) return false;
  if (!o.locale.empty()) engine::text::Culture::SetDeviceLocale(o.locale);
  return true;
}

void OpenScreen(const RunOptions& o, engine::render::FrameRenderer& frame, DesktopBridge& bridge) {
  if (!o.no_render) {
    engine::render::DisplayOptions display;
    display.width = o.screen_width;
    display.height = o.screen_height;
    display.mode = o.headless ? engine::render::DisplayOptions::Mode::kOffscreen
                              : engine::render::DisplayOptions::Mode::kAuto;
    display.resizable = true;
    display.api = o.gl_api;
    display.icon = (engine::Resources::ResourcesRoot() / "UI" / "app_icon.png").string();
    if (!frame.Open(display)) engine::Log("Running without drawing: no display could be opened");
  }
  // The callback keeps a reference to `frame`, so the caller must clear it with
  // SetTaskToBack(nullptr) before `frame` is destroyed if the bridge lives longer. It is set even
  // when no display was opened.
  bridge.SetTaskToBack([&frame] { frame.display().Minimize(); });
}

bool LoadFirstScene(engine::World& world, const RunOptions& o,
                    const std::filesystem::path& scene_file) {
  try {
    // With no layout named, the scene at index 0 is the launch scene. Both loads report failure by
    // throwing, which becomes the false result here.
    if (o.scene_file.empty()) {
      world.LoadSceneImmediate(0);
    } else {
      world.LoadSceneFile(scene_file);
    }
  } catch (const std::exception& e) {
    // A bad layout, or a file that turned out unreadable after the checks.
    engine::Log(std::string("The launch scene cannot be loaded: ") + e.what());
    return false;
  }
  return true;
}

}  // namespace kiln::host
