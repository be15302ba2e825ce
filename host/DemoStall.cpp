#include "host/DemoStall.h"

#include <algorithm>
#include <thread>

#include "engine/core/World.h"

namespace kiln::host {

namespace {
// However the layout sets it, a frame is held back a minute at most.
constexpr double kLongestHold = 60;

void Hold(double seconds) {
  std::this_thread::sleep_for(
      std::chrono::duration<double>(std::clamp(seconds, 0.0, kLongestHold)));
}
}  // namespace

void DemoStall::Start() {
  wall_start_ = std::chrono::steady_clock::now();
  scene_start_ = engine::World::Current().time().time;
}

void DemoStall::Update() {
  const double now = engine::World::Current().time().time;
  sceneSeconds = now - scene_start_;
  wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start_).count();
  Hold(frameSeconds);
  if (!stalled_ && stallAt >= 0 && sceneSeconds >= stallAt) {
    stalled_ = true;
    Hold(stallSeconds);
  }
}

}  // namespace kiln::host
