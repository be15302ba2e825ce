#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/media/Mp4Recorder.h"
#include "engine/media/RecordingClock.h"
#include "engine/render/AsyncReadback.h"

namespace engine::render {
class FrameRenderer;
}

namespace engine::media {

// Feeds what the cameras draw to a recorder: every frame whose clock time reaches the next
// slot of the recorder's frame rate is scaled to the video size on the GPU, read back
// through pixel-buffer objects (a frame or two later, so drawing never waits for it) and
// handed to the recorder. A frame that cannot be read or queued is counted and logged.
// Works on the main thread, through the frame renderer's camera tap, or its whole-frame tap
// to record the screen with the UI over the cameras.
class CameraInput {
 public:
  enum class Source { kCameras, kWholeFrame };

  CameraInput(std::shared_ptr<Mp4Recorder> recorder, std::shared_ptr<RecordingClock> clock,
              Source source = Source::kCameras);
  ~CameraInput();
  CameraInput(const CameraInput&) = delete;
  CameraInput& operator=(const CameraInput&) = delete;

  // Stops taking frames; reads still in flight are finished and handed over first.
  void Dispose();

  std::int64_t frames_sent() const { return sent_; }
  std::int64_t frames_missed() const { return missed_; }

 private:
  void OnPicture(render::FrameRenderer& frame);
  void Hand(const std::uint8_t* rgba, int w, int h, double time);

  std::shared_ptr<Mp4Recorder> recorder_;
  std::shared_ptr<RecordingClock> clock_;
  render::FrameRenderer* frame_ = nullptr;
  Source source_ = Source::kCameras;
  int tap_ = 0;
  render::AsyncReadback readback_;
  std::int64_t next_slot_ = 0;
  std::int64_t sent_ = 0;
  std::int64_t missed_ = 0;
};

}  // namespace engine::media
