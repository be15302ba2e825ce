// Makes the outputs a run is asked for and calls them at the frame's points.

#include "host/RunOutputs.h"

#include <functional>
#include <string>

#include "engine/core/ClockFile.h"
#include "engine/core/World.h"
#include "engine/render/FrameRenderer.h"
#include "host/FrameTimes.h"
#include "host/RunSampler.h"
#include "host/ScreenRecording.h"
#include "host/ScreenshotSchedule.h"
#include "host/StateDump.h"

namespace kiln::host {

namespace {

// --frame-times: the wall time from before a frame's step to after it was shown.
class FrameTimesOutput : public RunOutput {
 public:
  FrameTimesOutput(const std::string& file, const engine::World& world,
                   const engine::render::FrameRenderer& frame)
      : times_(file), world_(world), frame_(frame) {}
  bool Open() override { return times_.Open(); }
  // This output is made first, so the clock starts before the other outputs' BeforeStep. For the
  // same reason AfterPresent ends the row before theirs run, which leaves their work after the
  // frame was shown out of it.
  void BeforeStep(double) override { times_.Begin(); }
  void AfterPresent() override {
    // Read after the step, so the row carries the clock as this frame left it.
    times_.End(world_.time().frameCount, world_.time().time, frame_.drew(),
               world_.activeSceneIndex());
  }

 private:
  FrameTimes times_;
  // World and renderer are held by reference here and in the outputs below, so both must outlive
  // the RunOutputs that owns them.
  const engine::World& world_;
  const engine::render::FrameRenderer& frame_;
};

// --clock-file: the run's clock after each step.
class ClockOutput : public RunOutput {
 public:
  ClockOutput(const std::string& file, const engine::World& world) : clock_(file), world_(world) {}
  bool Open() override { return clock_.Create(); }
  // Published before the frame is shown, so a reader can see the new time slightly ahead of the
  // picture.
  void AfterStep() override { clock_.Publish(world_.time().time); }

 private:
  engine::ClockFile clock_;
  const engine::World& world_;
};

// --samples: a line whenever the sampling time has passed.
class SamplesOutput : public RunOutput {
 public:
  SamplesOutput(const RunOptions& o, engine::World& world, engine::render::FrameRenderer& frame)
      : sampler_(o.samples_file, o.sample_every,
                 [&frame] {
                   // Asked at each sample instead of once at construction, because the renderer
                   // may be opened or closed in between; without an open one the count is zero.
                   return frame.is_open() ? frame.renderer().textures().size() : std::size_t{0};
                 }),
        world_(world) {}
  bool Open() override { return sampler_.Open(); }
  // Runs every frame; the sampler itself decides whether a line is due.
  void AfterStep() override { sampler_.Update(world_); }

 private:
  RunSampler sampler_;
  engine::World& world_;
};

// --record: starts and stops with the time of the frame about to be drawn.
class RecordingOutput : public RunOutput {
 public:
  RecordingOutput(const RecordRequest& request, const engine::World& world)
      : recording_(request, [&world] { return world.time().time; }) {}
  // Takes the time the coming step leads to: with the clock at 2 s and a step of 1/60 s, that is
  // about 2.017.
  void BeforeStep(double next) override { recording_.Update(next); }
  bool Finish() override { return recording_.Finish(); }

 private:
  ScreenRecording recording_;
};

}  // namespace

RunOutputs::RunOutputs(const RunOptions& o, engine::World& world,
                       engine::render::FrameRenderer& frame) {
  // The order of these blocks is the order of the calls at every point of the frame. Frame times
  // must stay first, or the BeforeStep work of whatever precedes them drops out of the measured
  // time.
  if (!o.frame_times_file.empty()) {
    outputs_.push_back(std::make_unique<FrameTimesOutput>(o.frame_times_file, world, frame));
  }
  if (!o.clock_file.empty()) outputs_.push_back(std::make_unique<ClockOutput>(o.clock_file, world));
  if (!o.samples_file.empty()) outputs_.push_back(std::make_unique<SamplesOutput>(o, world, frame));
  if (!o.screenshots.empty()) {
    outputs_.push_back(std::make_unique<ScreenshotSchedule>(
        o.screenshots, [&frame](const std::string& file) { return frame.Screenshot(file); },
        [&world] { return world.time().time; }));
  }
  if (!o.dump_file.empty()) {
    outputs_.push_back(std::make_unique<StateDump>(o.dump_file, o.dump_every, world));
  }
  if (o.record) outputs_.push_back(std::make_unique<RecordingOutput>(*o.record, world));
}

RunOutputs::~RunOutputs() = default;

bool RunOutputs::Open() {
  bool ok = true;
  // Open stands on the left of && so that it runs even when ok is already false; swapped, the
  // first failure would leave the later outputs unopened.
  for (auto& out : outputs_) ok = out->Open() && ok;
  return ok;
}

void RunOutputs::BeforeStep(double next) {
  for (auto& out : outputs_) out->BeforeStep(next);
}

void RunOutputs::AfterStep() {
  for (auto& out : outputs_) out->AfterStep();
}

void RunOutputs::AfterPresent() {
  for (auto& out : outputs_) out->AfterPresent();
}

bool RunOutputs::Finish() {
  bool written = true;
  // The same order as in Open matters here too: a failed output must not keep those after it from
  // writing what they still hold. FinishRun turns a false result into exit code 1 when the run had
  // none.
  for (auto& out : outputs_) written = out->Finish() && written;
  return written;
}

}  // namespace kiln::host
