// Runs a run's frames: what each frame does and in which order, and their pace.

#include "host/RunLoop.h"

#include <algorithm>
#include <thread>

#include "engine/app/Application.h"
#include "engine/audio/AudioClock.h"
#include "engine/core/PendingWork.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/PictureLibrary.h"
#include "host/DesktopBridge.h"
#include "host/FramePacer.h"
#include "host/RunOutputs.h"
#include "host/StopSignals.h"

namespace kiln::host {

RunLoop::RunLoop(const RunOptions& o, engine::World& world, engine::render::FrameRenderer& frame,
                 DesktopBridge& bridge)
    : o_(o), world_(world), frame_(frame), bridge_(bridge), input_(o, world, frame, bridge) {
  world.onFrameStart.Add([this] { input_.ApplyPresses(); });
  // Requests complete at the start of a frame; their tasks resume later in that frame.
  world.onFrameStart.Add([] { engine::net::Pump(); });
  world.onFrameStart.Add(
      [&world] { engine::audio::AudioClock::PublishRunTime(world.time().time); });
  world.onFrameStart.Add([this] { input_.ApplyPointer(); });
  world.onFrameStart.Add([this] { input_.ApplyBackKey(); });
  world.onReleaseUnusedAssets.Add([] { engine::render::PictureLibrary::Clear(); });
  // The screen: drawn through the same passes in a window and off-screen. A frame that
  // looks like the last one is not drawn again; it still steps and waits its turn.
  world.onRender.Add([this] {
    if (o_.redraw_idle) frame_.Invalidate();
    frame_.Render(world_);
  });
}

double RunLoop::SecondsLimit(const RunOptions& o) {
  // Headless without a limit would never end while the launch scene waits.
  if (!o.headless || o.realtime || o.seconds >= 0 || o.frames >= 0) return o.seconds;
  if (o.screenshots.empty()) return 60;
  // Asked only for pictures, the run ends with the last one.
  double seconds = 0;
  for (const auto& shot : o.screenshots) seconds = std::max(seconds, shot.at);
  return seconds + 1.0 / (o.fps > 0 ? o.fps : 60);
}

std::string RunLoop::StopReason() const {
  if (world_.quitRequested()) return "the module quit";
  if (std::string sig = StopSignal(); !sig.empty()) return "stopped by " + sig;
  if (bridge_.endRequested()) return "the host took over (" + bridge_.endReason() + ")";
  return {};
}

RunLoop::End RunLoop::Run(RunOutputs& outputs) {
  const double fixed_dt = 1.0 / (o_.fps > 0 ? o_.fps : 60);
  double dt = fixed_dt;
  const double seconds = SecondsLimit(o_);
  // In a window and in real-time runs the scene lives on the wall clock; headless frames
  // are fixed steps of a virtual clock.
  const bool paced = !o_.headless || o_.realtime;
  // A window follows the frame rate the module asks for; the virtual clock keeps its own.
  auto interval = [&] {
    const int rate = engine::app::Application::targetFrameRate();
    return paced && rate > 0 ? 1.0 / rate : fixed_dt;
  };
  FramePacer pacer(FramePacer::Clock::now(), interval());
  End end;
  for (;;) {
    if (std::string reason = StopReason(); !reason.empty()) {
      end.reason = reason;
      break;
    }
    if (o_.frames >= 0 && world_.time().frameCount >= o_.frames) break;
    // On the wall clock a frame is as long as the wall time since the last one, so slow
    // frames never slow the scene's time; physics steps still come in 0.02 s.
    if (paced) dt = pacer.BeginFrame(FramePacer::Clock::now(), interval());
    if (seconds >= 0 && world_.time().time + dt / 2 > seconds) break;
    outputs.BeforeStep(world_.time().time + dt);
    world_.Step(dt);
    outputs.AfterStep();
    frame_.Present();
    outputs.AfterPresent();
    if (paced) {
      std::this_thread::sleep_until(pacer.due());
    } else {
      // The virtual clock may not outrun the engine's own work: while requests, cache
      // reads, decoding or the tracking of this frame's picture run, each frame lets up
      // to its own length of real time pass (less once one of them is done).
      engine::PendingWork::Await(dt);
    }
  }
  end.lost_seconds = pacer.lost();
  return end;
}

}  // namespace kiln::host
