#include "host/Runner.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/app/Application.h"
#include "engine/app/EventPump.h"
#include "engine/app/Screen.h"
#include "engine/audio/AudioClock.h"
#include "engine/bundles/BundleCache.h"
#include "engine/core/ClockFile.h"
#include "engine/core/GameObject.h"
#include "engine/core/LayoutContext.h"
#include "engine/core/Log.h"
#include "engine/core/PendingWork.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/face/FaceTracker.h"
#include "engine/media/GallerySaver.h"
#include "engine/media/Microphone.h"
#include "engine/media/ShareSheet.h"
#include "engine/net/Request.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/PictureLibrary.h"
#include "engine/settings/SettingsStore.h"
#include "engine/settings/SharedSettings.h"
#include "engine/text/Culture.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiPointer.h"
#include "host/BackStack.h"
#include "host/DesktopBridge.h"
#include "host/CaptureShutdown.h"
#include "host/FramePacer.h"
#include "host/FrameTimes.h"
#include "host/ModuleSetup.h"
#include "host/RunChecks.h"
#include "host/RunSampler.h"
#include "host/StopSignals.h"
#include "module/common/BuildSettings.h"
#include "module/launch/LaunchSettings.h"
#include "module/tracker/field/PlayTrace.h"

namespace kiln::host {

namespace {

// "<text>@<seconds>" -> text, seconds; the time must pass CheckTime.
bool SplitAt(const std::string& text, std::string* before, double* at) {
  auto pos = text.rfind('@');
  if (pos == std::string::npos || pos == 0 || pos + 1 == text.size()) return false;
  try {
    size_t used = 0;
    double t = std::stod(text.substr(pos + 1), &used);
    // stod stops at the first character it cannot use, so the count must cover the whole rest;
    // 2.5s is refused.
    if (used != text.size() - pos - 1 || !CheckTime(t).empty()) return false;
    *before = text.substr(0, pos);
    *at = t;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool ParsePress(const std::string& text, RunOptions::Press* out) {
  return SplitAt(text, &out->target, &out->at);
}

bool ParseScreen(const std::string& text, int* width, int* height) {
  auto x = text.find('x');
  if (x == std::string::npos) return false;
  try {
    size_t a = 0, b = 0;
    int w = std::stoi(text.substr(0, x), &a);
    int h = std::stoi(text.substr(x + 1), &b);
    // For 1280x720 the x is at 4, so a must be 4 and b must be 3; stray characters make them
    // differ. Sizes that are zero, negative or over 16384 are refused.
    if (a != x || b != text.size() - x - 1 || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
      return false;
    }
    *width = w;
    *height = h;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ParseScreenshot(const std::string& text, RunOptions::Screenshot* out) {
  return SplitAt(text, &out->file, &out->at);
}

bool ParseTap(const std::string& text, RunOptions::Tap* out) {
  std::string point;
  double at = 0;
  if (!SplitAt(text, &point, &at)) return false;
  auto comma = point.find(',');
  if (comma == std::string::npos) return false;
  try {
    size_t a = 0, b = 0;
    float x = std::stof(point.substr(0, comma), &a);
    float y = std::stof(point.substr(comma + 1), &b);
    if (a != comma || b != point.size() - comma - 1) return false;
    *out = {x, y, at};
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// Options that were not given leave the stored values as they are, so an earlier run's settings in
// the same file carry over.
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
    // Keys of the previous frame go up before new ones go down, which limits a press to one frame
    // of being held.
    for (engine::Key k : held_) world.input().Release(k);
    held_.clear();
    for (auto& [press, done] : pending_) {
      if (done || press.at > world.time().time + 1e-9) continue;
      // Marked before the target is looked up: a press that finds no button or key is logged once
      // and not retried.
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
    // The text goes to a neighbouring file that is then renamed over the target, so someone
    // reading the dump during a run does not meet a half-written one. The inner block closes the
    // stream before the rename.
    std::ofstream out(tmp);
    if (!out) return false;
    out << j.dump(2) << "\n";
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), file.c_str()) == 0;
}

// The files a run reads and writes, checked before it starts; "" when all are fine.
std::string CheckFiles(const RunOptions& o, std::filesystem::path* scene_file) {
  if (!o.scene_file.empty()) {
    std::string error;
    *scene_file = ResolveSceneFile(o.scene_file, &error);
    if (!error.empty()) return "--scene-file: " + error;
  }
  if (!o.dump_file.empty()) {
    if (std::string why = CheckWritable(o.dump_file); !why.empty()) return "--dump: " + why;
  }
  for (const auto& shot : o.screenshots) {
    if (std::string why = CheckWritable(shot.file); !why.empty()) return "--screenshot: " + why;
  }
  if (o.record) {
    if (std::string why = CheckWritable(o.record->file); !why.empty()) return "--record: " + why;
  }
  for (const auto& [flag, file] :
       {std::pair{"--samples", &o.samples_file}, std::pair{"--clock-file", &o.clock_file},
        std::pair{"--frame-times", &o.frame_times_file}}) {
    if (file->empty()) continue;
    if (std::string why = CheckWritable(*file); !why.empty()) return std::string(flag) + ": " + why;
  }
  return {};
}

}  // namespace

namespace {

// Where photos, videos and shared pictures go, and which microphone records.
void ConfigureCapture(const RunOptions& o, DesktopBridge& bridge) {
  std::string gallery = o.gallery_dir.empty() ? BuildSettings::Get("galleryFolder") : o.gallery_dir;
  engine::media::GallerySaver::SetFolder(gallery);
  std::string outbox = o.outbox_dir;
  if (outbox.empty()) {
    outbox = (std::filesystem::path(engine::SettingsStore::DefaultPath()).parent_path() / "outbox")
                 .string();
  }
  const std::string share_class = BuildSettings::Get("shareSheetClass");
  engine::media::ShareSheet::SetHostClass(share_class);
  bridge.SetShareSheet(share_class, outbox);
  engine::media::Microphone::SetDefaultDevice(o.microphone);
  // On the virtual clock the sound (mixer, synthetic microphones, recordings) follows it.
  engine::audio::AudioClock::FollowRun(o.headless && !o.realtime);
}

}  // namespace

int Run(const RunOptions& o) {
  if (!o.assets_dir.empty()) engine::Resources::SetAssetsRoot(o.assets_dir);
  if (!o.camera.empty()) engine::face::FaceTracker::SetDefaultSource(o.camera);
  if (!o.bundle_cache_dir.empty()) engine::bundles::BundleCache::SetFolder(o.bundle_cache_dir);
  std::filesystem::path scene_file;
  if (std::string error = CheckFiles(o, &scene_file); !error.empty()) {
    std::cerr << "kiln run: " << error << "\n";
    return 2;
  }
  engine::UseSettingsFile(o.settings_file);
  try {
    WriteLaunchSettings(o);
  } catch (const std::exception& e) {
    engine::Log(std::string("The launch settings cannot be written: ") + e.what());
    return 1;
  }
  RegisterAllTypes();
  engine::app::Screen::Reset();
  engine::app::Application::Reset();
  engine::app::Screen::SetSize(o.screen_width, o.screen_height);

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
  ConfigureCapture(o, bridge);

  if (!o.trace_plays_file.empty() && !PlayTrace::Open(o.trace_plays_file)) return 1;
  if (!o.locale.empty()) engine::text::Culture::SetDeviceLocale(o.locale);
  int code = 0;
  {
    engine::World world;
    Presser presser(o.presses);
    world.onFrameStart.Add([&] { presser.Apply(world); });
    // Requests complete at the start of a frame; their tasks resume later in that frame.
    world.onFrameStart.Add([] { engine::net::Pump(); });
    world.onFrameStart.Add([&] { engine::audio::AudioClock::PublishRunTime(world.time().time); });
    world.onReleaseUnusedAssets.Add([] { engine::render::PictureLibrary::Clear(); });

    // The screen: drawn through the same passes in a window and off-screen. A frame that
    // looks like the last one is not drawn again; it still steps and waits its turn.
    engine::render::FrameRenderer frame;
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
    bridge.SetTaskToBack([&frame] { frame.display().Minimize(); });
    // Input plays against the layout of the frame on the screen.
    engine::ui::UiPointer pointer(&frame.ui().layout());
    engine::app::EventPump events_in(world, &pointer);
    std::vector<std::pair<RunOptions::Tap, int>> taps;  // 0 waiting, 1 down sent, 2 done
    for (const auto& t : o.taps) taps.push_back({t, 0});
    world.onFrameStart.Add([&] {
      if (frame.is_open()) events_in.Poll();
      int w = engine::app::Screen::width(), h = engine::app::Screen::height();
      for (auto& [tap, state] : taps) {
        if (state == 2 || tap.at > world.time().time + 1e-9) continue;
        // Down on one frame, up on the next, as a finger would.
        engine::Vec2 p{tap.x, static_cast<float>(h) - tap.y};
        if (state == 0) {
          pointer.Move(p);
          pointer.Down(p);
        } else {
          pointer.Up(p);
        }
        ++state;
      }
      pointer.Update(world, w, h);
    });
    world.onFrameStart.Add([&] {
      if (world.input().GetKeyDown(engine::Key::kBack) &&
          BackStack::LeavesModule(world.activeSceneIndex()))
        bridge.LeaveByBack();
    });
    world.onRender.Add([&] {
      if (o.redraw_idle) frame.Invalidate();
      frame.Render(world);
    });
    std::unique_ptr<ScreenRecording> recording;
    if (o.record) {
      recording =
          std::make_unique<ScreenRecording>(*o.record, [&world] { return world.time().time; });
    }
    std::unique_ptr<RunSampler> sampler;
    if (!o.samples_file.empty()) {
      sampler = std::make_unique<RunSampler>(o.samples_file, o.sample_every, [&frame] {
        return frame.is_open() ? frame.renderer().textures().size() : std::size_t{0};
      });
      if (!sampler->Open()) code = 1;
    }
    std::unique_ptr<engine::ClockFile> clock;
    if (!o.clock_file.empty()) {
      clock = std::make_unique<engine::ClockFile>(o.clock_file);
      if (!clock->Create()) code = 1;
    }
    std::unique_ptr<FrameTimes> frame_times;
    if (!o.frame_times_file.empty()) {
      frame_times = std::make_unique<FrameTimes>(o.frame_times_file);
      if (!frame_times->Open()) code = 1;
    }
    std::vector<std::pair<RunOptions::Screenshot, bool>> shots;
    for (const auto& s : o.screenshots) shots.push_back({s, false});

    nlohmann::json snapshots = nlohmann::json::array();
    double next_dump = o.dump_every > 0 ? o.dump_every : -1;
    bool written = true;  // every dump and screenshot asked for was written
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
      if (!ok) {
        engine::Log("Cannot write the dump file " + o.dump_file);
        written = false;
      }
    };

    try {
      if (o.scene_file.empty()) {
        world.LoadSceneImmediate(0);
      } else {
        world.LoadSceneFile(scene_file);
      }
    } catch (const std::exception& e) {
      // A bad layout, or a file that turned out unreadable after the checks.
      engine::Log(std::string("The launch scene cannot be loaded: ") + e.what());
      code = 1;
    }

    const double fixed_dt = 1.0 / (o.fps > 0 ? o.fps : 60);
    double dt = fixed_dt;
    // Headless without a limit would never end while the launch scene waits.
    double seconds = o.seconds;
    if (o.headless && !o.realtime && seconds < 0 && o.frames < 0) {
      // Asked only for pictures, the run ends with the last one.
      seconds = 60;
      if (!o.screenshots.empty()) {
        seconds = 0;
        for (const auto& shot : o.screenshots) seconds = std::max(seconds, shot.at);
        seconds += dt;
      }
    }
    // In a window and in real-time runs the scene lives on the wall clock; headless frames
    // are fixed steps of a virtual clock.
    const bool paced = !o.headless || o.realtime;
    // A window follows the frame rate the module asks for; the virtual clock keeps its own.
    auto interval = [&] {
      const int rate = engine::app::Application::targetFrameRate();
      return paced && rate > 0 ? 1.0 / rate : fixed_dt;
    };
    FramePacer pacer(FramePacer::Clock::now(), interval());
    std::string reason = "limit reached";
    while (code == 0) {
      if (world.quitRequested()) {
        reason = "the module quit";
        break;
      }
      if (std::string sig = StopSignal(); !sig.empty()) {
        reason = "stopped by " + sig;
        break;
      }
      if (bridge.endRequested()) {
        reason = "the host took over (" + bridge.endReason() + ")";
        break;
      }
      if (o.frames >= 0 && world.time().frameCount >= o.frames) break;
      // On the wall clock a frame is as long as the wall time since the last one, so slow
      // frames never slow the scene's time; physics steps still come in 0.02 s.
      if (paced) dt = pacer.BeginFrame(FramePacer::Clock::now(), interval());
      if (seconds >= 0 && world.time().time + dt / 2 > seconds) break;
      if (frame_times) frame_times->Begin();
      if (recording) recording->Update(world.time().time + dt);
      world.Step(dt);
      if (clock) clock->Publish(world.time().time);
      if (sampler) sampler->Update(world);
      for (auto& [shot, done] : shots) {
        if (done || world.time().time + 1e-9 < shot.at) continue;
        done = true;
        if (!frame.Screenshot(shot.file)) written = false;
      }
      frame.Present();
      if (frame_times) {
        frame_times->End(world.time().frameCount, world.time().time, frame.drew(),
                         world.activeSceneIndex());
      }
      if (next_dump > 0 && world.time().time + 1e-9 >= next_dump) {
        dump(false);
        next_dump += o.dump_every;
      }
      if (paced) {
        std::this_thread::sleep_until(pacer.due());
      } else {
        // The virtual clock may not outrun the engine's own work: while requests, cache
        // reads, decoding or the tracking of this frame's picture run, each frame lets up
        // to its own length of real time pass (less once one of them is done).
        engine::PendingWork::Await(dt);
      }
    }
    // Videos still recording are finished and saved while the screen is still there.
    FinishCaptures(world);
    bridge.SetTaskToBack(nullptr);  // the window goes with this block
    std::string drawn;
    if (frame.is_open()) {
      drawn = " (" + std::to_string(frame.frames_drawn()) + " drawn, " +
              std::to_string(frame.frames_skipped()) + " unchanged and not drawn again, " +
              std::to_string(frame.frames_drawn_in_part()) +
              " of the drawn ones only where they changed)";
    }
    std::string stalls;
    if (pacer.lost() > 0.0005) {
      stalls = "; stalls held back " + std::to_string(pacer.lost()) + " s of the wall clock";
    }
    engine::Log("Run ended at " + std::to_string(world.time().time) + " s, frame " +
                std::to_string(world.time().frameCount) + drawn + ": " + reason + stalls);
    for (const auto& [shot, done] : shots) {
      if (!done) engine::Log("Screenshot " + shot.file + " not taken: the run ended first");
    }
    dump(true);
    if (recording && !recording->Finish()) written = false;
    if (code == 0 && !written) code = 1;
  }
  PlayTrace::Close();
  engine::host::AttachBridge(nullptr);
  return code;
}

}  // namespace kiln::host
