#pragma once

#include "host/RunLoop.h"

namespace kiln::host {

// The end of a run, the screen still open: the videos the module still records are finished
// and saved, a line tells when and why the run ended and what was drawn, and the outputs
// write what is left. The run's exit code: `code`, or 1 when an output asked for was not
// written.
int FinishRun(engine::World& world, engine::render::FrameRenderer& frame, DesktopBridge& bridge,
              const RunLoop::End& end, RunOutputs& outputs, int code);

}  // namespace kiln::host
