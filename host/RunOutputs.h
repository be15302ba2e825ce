#pragma once

#include <memory>
#include <vector>

#include "host/RunOutput.h"
#include "host/Runner.h"

namespace engine {
class World;
namespace render {
class FrameRenderer;
}
}  // namespace engine

namespace kiln::host {

// The outputs a run's options ask for, called at each point of a frame in a fixed order: the
// frame times first (their frame spans the others' work), then the clock, the samples, the
// screenshots, the dump and the recording. A new output is one more class made here.
class RunOutputs {
 public:
  RunOutputs(const RunOptions& o, engine::World& world, engine::render::FrameRenderer& frame);
  ~RunOutputs();
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // Opens every output, also after one has failed; false when one did.
  bool Open();
  void BeforeStep(double next);
  void AfterStep();
  void AfterPresent();
  // Finishes every output, also after one has failed; false when one was not written.
  bool Finish();

 private:
  std::vector<std::unique_ptr<RunOutput>> outputs_;
};

}  // namespace kiln::host
