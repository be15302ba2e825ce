// Runs the module for `kiln run`: the set-up, the frame loop and the finish, in that order.
// What each step does lives in its own file; a new flag is an option, an input or an output
// there, not a change here.

#include "host/Runner.h"

#include <filesystem>

#include "engine/core/World.h"
#include "engine/render/FrameRenderer.h"
#include "host/RunFinish.h"
#include "host/RunHost.h"
#include "host/RunLoop.h"
#include "host/RunOutputs.h"
#include "host/RunSetup.h"
#include "module/tracker/field/PlayTrace.h"

namespace kiln::host {

int Run(const RunOptions& o) {
  std::filesystem::path scene_file;
  if (int code = PrepareProcess(o, &scene_file); code != 0) return code;
  RunHost host(o);
  if (!host.ok() || !PrepareModule(o)) return 1;
  int code = 0;
  {
    engine::World world;
    engine::render::FrameRenderer frame;
    RunLoop loop(o, world, frame, host.bridge());
    OpenScreen(o, frame, host.bridge());
    RunOutputs outputs(o, world, frame);
    if (!outputs.Open()) code = 1;
    if (!LoadFirstScene(world, o, scene_file)) code = 1;
    RunLoop::End end;
    if (code == 0) end = loop.Run(outputs);
    code = FinishRun(world, frame, host.bridge(), end, outputs, code);
  }
  PlayTrace::Close();
  return code;
}

}  // namespace kiln::host
