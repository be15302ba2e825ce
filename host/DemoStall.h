#pragma once

#include <chrono>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace kiln::host {

// A scene that is slow to draw, for showing how the scene's clock follows the wall: every
// frame holds the main thread `frameSeconds` of wall time, and once, at scene time
// `stallAt` (negative: never), `stallSeconds`. It keeps the scene time and the wall time
// passed since its first frame in `sceneSeconds` and `wallSeconds`, which a dump shows.
class DemoStall : public engine::Component {
 public:
  double frameSeconds = 0;
  double stallAt = -1;
  double stallSeconds = 0;
  double sceneSeconds = 0;
  double wallSeconds = 0;

  void Start() override;
  void Update() override;

  static void Declare(engine::Declaration<DemoStall>& d) {
    d.Field("frameSeconds", &DemoStall::frameSeconds)
        .Field("stallAt", &DemoStall::stallAt)
        .Field("stallSeconds", &DemoStall::stallSeconds)
        .Field("sceneSeconds", &DemoStall::sceneSeconds)
        .Field("wallSeconds", &DemoStall::wallSeconds);
  }

 private:
  std::chrono::steady_clock::time_point wall_start_;
  double scene_start_ = 0;
  bool stalled_ = false;
};

}  // namespace kiln::host
