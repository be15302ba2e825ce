#pragma once

#include <string>

#include "host/FrameInput.h"
#include "host/Runner.h"

namespace engine {
class World;
namespace render {
class FrameRenderer;
}
}  // namespace engine

namespace kiln::host {

class DesktopBridge;
class RunOutputs;

// The frames of a run. Each frame starts with the user's input, the requests that completed
// and the run's time for the sound, steps the scene, draws it and shows it; the outputs are
// called before the step, after it and after the frame was shown. In a window and with
// --realtime the frames follow the wall clock, paced at the frame rate the module asks for;
// headless they are fixed steps of a virtual clock that waits for the engine's own work.
class RunLoop {
 public:
  // How the frames ended: why, and the wall time stalls held back from the scene's clock.
  struct End {
    std::string reason = "limit reached";
    double lost_seconds = 0;
  };

  // Hooks the frame's work into the world, which must outlive the loop.
  RunLoop(const RunOptions& o, engine::World& world, engine::render::FrameRenderer& frame,
          DesktopBridge& bridge);
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Runs frames until the module quits, a signal stops the run, the host takes over or the
  // limit is reached.
  End Run(RunOutputs& outputs);

  // The run's limit in seconds of its clock, negative for none: --seconds; headless on the
  // virtual clock without --seconds or --frames, the last screenshot's frame, or a minute.
  static double SecondsLimit(const RunOptions& o);

 private:
  // Why the run stops before the next frame; "" to go on.
  std::string StopReason() const;

  const RunOptions& o_;
  engine::World& world_;
  engine::render::FrameRenderer& frame_;
  DesktopBridge& bridge_;
  FrameInput input_;
};

}  // namespace kiln::host
