#include "host/Runner.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/LayoutContext.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/settings/SharedSettings.h"
#include "engine/ui/Button.h"
#include "host/DesktopBridge.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/launch/LaunchSettings.h"

namespace kiln::host {

bool ParsePress(const std::string& text, RunOptions::Press* out) {
  auto at = text.rfind('@');
  if (at == std::string::npos || at == 0 || at + 1 == text.size()) return false;
  try {
    size_t used = 0;
    double t = std::stod(text.substr(at + 1), &used);
    if (used != text.size() - at - 1 || t < 0) return false;
    *out = {text.substr(0, at), t};
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

void WriteLaunchSettings(const RunOptions& o) {
  auto& store = engine::Settings();
  if (o.scene_id) store.SetInt(LaunchSettings::kSceneId, *o.scene_id);
  if (o.game_id) store.SetString(LaunchSettings::kGameId, *o.game_id);
  if (o.enable_sim) store.SetInt(LaunchSettings::kEnableSim, *o.enable_sim);
  if (o.enable_ad) store.SetInt(LaunchSettings::kEnableAd, *o.enable_ad);
  if (o.facepaint_url) store.SetString(LaunchSettings::kFacepaintUrl, *o.facepaint_url);
}

// Presses due at the start of a frame: a button by object path, or a key held for one frame.
class Presser {
 public:
  explicit Presser(const std::vector<RunOptions::Press>& presses) {
    for (const auto& p : presses) pending_.push_back({p, false});
  }

  void Apply(engine::World& world) {
    for (engine::Key k : held_) world.input().Release(k);
    held_.clear();
    for (auto& [press, done] : pending_) {
      if (done || press.at > world.time().time + 1e-9) continue;
      done = true;
      if (press.target.rfind("key:", 0) == 0) {
        engine::Key key;
        if (!engine::Input::KeyFromName(press.target.substr(4), &key)) {
          engine::Log("--press: unknown key " + press.target.substr(4));
          continue;
        }
        world.input().Press(key);
        held_.push_back(key);
        continue;
      }
      engine::GameObject* go = world.FindAnyByPath(press.target);
      auto* button = go ? go->GetComponent<engine::ui::Button>() : nullptr;
      if (!button) {
        engine::Log("--press: no button at " + press.target);
      } else if (!button->IsInteractable()) {
        engine::Log("--press: the button at " + press.target + " is not shown or not interactable");
      } else {
        button->Press();
      }
    }
  }

 private:
  std::vector<std::pair<RunOptions::Press, bool>> pending_;
  std::vector<engine::Key> held_;
};

bool WriteJson(const std::string& file, const nlohmann::json& j) {
  std::string tmp = file + ".tmp";
  {
    std::ofstream out(tmp);
    if (!out) return false;
    out << j.dump(2) << "\n";
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), file.c_str()) == 0;
}

}  // namespace

int Run(const RunOptions& o) {
  if (!o.assets_dir.empty()) engine::Resources::SetAssetsRoot(o.assets_dir);
  engine::UseSettingsFile(o.settings_file);
  try {
    WriteLaunchSettings(o);
  } catch (const std::exception& e) {
    engine::Log(std::string("The launch settings cannot be written: ") + e.what());
    return 1;
  }
  RegisterAllTypes();

  std::ofstream events;
  if (!o.events_file.empty()) {
    events.open(o.events_file, std::ios::trunc);
    if (!events) {
      engine::Log("Cannot write the events file " + o.events_file);
      return 1;
    }
  }
  DesktopBridge bridge(BuildSettings::Get("analyticsServiceClass"),
                       BuildSettings::Get("dispatcherActivityClass"),
                       BuildSettings::Get("quitActivityMethod"), [&](const nlohmann::json& j) {
                         std::string line = j.dump();
                         std::cout << line << std::endl;
                         if (events.is_open()) events << line << std::endl;
                       });
  if (!o.no_host) engine::host::AttachBridge(&bridge);

  int code = 0;
  {
    engine::World world;
    Presser presser(o.presses);
    world.onFrameStart.Add([&] { presser.Apply(world); });
    // Requests complete at the start of a frame; their tasks resume later in that frame.
    world.onFrameStart.Add([] { engine::net::Pump(); });

    nlohmann::json snapshots = nlohmann::json::array();
    double next_dump = o.dump_every > 0 ? o.dump_every : -1;
    auto dump = [&](bool final_dump) {
      if (o.dump_file.empty()) return;
      nlohmann::json tree = world.Dump();
      bool ok;
      if (o.dump_every > 0) {
        if (!final_dump || snapshots.empty() || snapshots.back()["time"] != tree["time"]) {
          snapshots.push_back(tree);
        }
        ok = WriteJson(o.dump_file, snapshots);
      } else {
        ok = WriteJson(o.dump_file, tree);
      }
      if (!ok) engine::Log("Cannot write the dump file " + o.dump_file);
    };

    try {
      world.LoadSceneImmediate(0);
    } catch (const engine::LayoutError& e) {
      engine::Log(std::string("The launch scene cannot be loaded: ") + e.what());
      code = 1;
    }

    const double dt = 1.0 / (o.fps > 0 ? o.fps : 60);
    // Headless without a limit would never end while the launch scene waits.
    double seconds = o.seconds;
    if (o.headless && !o.realtime && seconds < 0 && o.frames < 0) seconds = 60;
    bool paced = !o.headless || o.realtime;
    auto start = std::chrono::steady_clock::now();
    std::string reason = "limit reached";
    while (code == 0) {
      if (world.quitRequested()) {
        reason = "the module quit";
        break;
      }
      if (bridge.endRequested()) {
        reason = "the host took over (" + bridge.endReason() + ")";
        break;
      }
      if (o.frames >= 0 && world.time().frameCount >= o.frames) break;
      if (seconds >= 0 && world.time().time + dt / 2 > seconds) break;
      world.Step(dt);
      if (next_dump > 0 && world.time().time + 1e-9 >= next_dump) {
        dump(false);
        next_dump += o.dump_every;
      }
      if (paced) {
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(world.time().time)));
      }
    }
    engine::Log("Run ended at " + std::to_string(world.time().time) + " s, frame " +
                std::to_string(world.time().frameCount) + ": " + reason);
    dump(true);
  }
  engine::host::AttachBridge(nullptr);
  return code;
}

}  // namespace kiln::host
