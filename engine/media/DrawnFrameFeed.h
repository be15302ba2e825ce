#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/media/Mp4Recorder.h"
#include "engine/media/RecordingClock.h"
#include "engine/render/AsyncReadback.h"

namespace engine::render {
class FrameRenderer;
}

namespace engine::media {

// Feeds what the cameras draw to a recorder: every frame whose clock time reaches the next
// slot of the recorder's frame rate (with a camera picture not in the video yet) is scaled to the
// video size on the GPU, read back through pixel-buffer objects (a frame or two later, so drawing
// never waits for it) and handed to the recorder. A frame that cannot be read or queued is counted
// and logged. Works on the main thread, through the frame renderer's camera tap, or its whole-frame
// tap to record the screen with the UI over the cameras.
class DrawnFrameFeed {
 public:
  enum class Source { kCameras, kWholeFrame };
  // When the camera picture that a frame shows was taken, on the sound clock (AudioClock);
  // nothing when unknown. A frame is stamped with it, as the microphone's samples are with
  // when they were heard, so the time the picture took to reach the screen does not part
  // the picture from its sound.
  using PictureTime = std::function<std::optional<double>()>;

  DrawnFrameFeed(std::shared_ptr<Mp4Recorder> recorder, std::shared_ptr<RecordingClock> clock,
                 Source source = Source::kCameras, PictureTime picture_time = nullptr);
  ~DrawnFrameFeed();
  DrawnFrameFeed(const DrawnFrameFeed&) = delete;
  DrawnFrameFeed& operator=(const DrawnFrameFeed&) = delete;

  // Stops taking frames; reads still in flight are finished and handed over first.
  void Dispose();

  std::int64_t frames_sent() const { return sent_; }
  std::int64_t frames_missed() const { return missed_; }

 private:
  // What a frame drawn now would give the video: nothing when its slot or its camera
  // picture is in the video already.
  struct Take {
    double now = 0;
    std::int64_t slot = 0;
    double shown = 0;               // the moment the frame stands for
    std::optional<double> picture;  // its camera picture's time, when known and recent
    std::int64_t stamp = 0;
  };
  std::optional<Take> Next() const;
  void OnPicture(render::FrameRenderer& frame);
  void Hand(const std::uint8_t* rgba, int w, int h, double time);

  std::shared_ptr<Mp4Recorder> recorder_;
  std::shared_ptr<RecordingClock> clock_;
  render::FrameRenderer* frame_ = nullptr;
  Source source_ = Source::kCameras;
  int tap_ = 0;
  // Held by pointer: once the display has closed its GL names are gone with the context,
  // and the reader is let go without deleting them.
  std::unique_ptr<render::AsyncReadback> readback_ = std::make_unique<render::AsyncReadback>();
  PictureTime picture_time_;
  std::int64_t next_slot_ = 0;
  std::int64_t last_stamp_ = -1;  // slot the last frame handed over stands for
  double last_picture_ = -1e300;  // camera picture time of the last frame handed over
  std::int64_t sent_ = 0;
  std::int64_t missed_ = 0;
};

}  // namespace engine::media
