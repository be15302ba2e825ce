// Ends a run: captures finished, the closing line, the outputs' last writing, the exit code.

#include "host/RunFinish.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/FrameRenderer.h"
#include "host/CaptureShutdown.h"
#include "host/DesktopBridge.h"
#include "host/RunOutputs.h"

namespace kiln::host {

int FinishRun(engine::World& world, engine::render::FrameRenderer& frame, DesktopBridge& bridge,
              const RunLoop::End& end, RunOutputs& outputs, int code) {
  // Videos still recording are finished and saved while the screen is still there.
  FinishCaptures(world);
  bridge.SetTaskToBack(nullptr);  // the window goes with the run
  std::string drawn;
  if (frame.is_open()) {
    drawn = " (" + std::to_string(frame.frames_drawn()) + " drawn, " +
            std::to_string(frame.frames_skipped()) + " unchanged and not drawn again, " +
            std::to_string(frame.frames_drawn_in_part()) +
            " of the drawn ones only where they changed)";
  }
  std::string stalls;
  if (end.lost_seconds > 0.0005) {
    stalls = "; stalls held back " + std::to_string(end.lost_seconds) + " s of the wall clock";
  }
  engine::Log("Run ended at " + std::to_string(world.time().time) + " s, frame " +
              std::to_string(world.time().frameCount) + drawn + ": " + end.reason + stalls);
  const bool written = outputs.Finish();
  return code == 0 && !written ? 1 : code;
}

}  // namespace kiln::host
