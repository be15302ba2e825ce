#pragma once

namespace kiln::host {

// Something a run writes as it goes (a dump, screenshots, a recording, samples, a clock, frame
// times). The frame loop calls every output at the same points of each frame, in the order the
// outputs were made; an output does its work at the points it needs.
class RunOutput {
 public:
  virtual ~RunOutput() = default;

  // Before the first frame: creates what it writes; false (with a log line where there is
  // something to say) when it cannot, and no frame runs.
  virtual bool Open() { return true; }
  // Before a frame steps the run's clock on to `next` seconds.
  virtual void BeforeStep(double /*next*/) {}
  // After the frame stepped, before it is shown.
  virtual void AfterStep() {}
  // After the frame was shown.
  virtual void AfterPresent() {}
  // When the run ends, the screen still open: writes what is left; false when something it
  // was asked to write, then or before, was not written.
  virtual bool Finish() { return true; }
};

}  // namespace kiln::host
