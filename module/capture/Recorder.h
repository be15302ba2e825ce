#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/TypeRegistry.h"
#include "engine/media/AudioInput.h"
#include "engine/media/DrawnFrameFeed.h"
#include "engine/media/Mp4Recorder.h"
#include "engine/media/RecordingClock.h"

namespace kiln {

// The video size for a screen: `video_height` high, as wide as the screen's aspect gives
// (single precision, truncated).
struct VideoSize {
  int width = 0;
  int height = 0;
};
VideoSize VideoSizeFor(int video_height, int screen_width, int screen_height);

// Photos and MP4 videos of what the face-paint scene shows, saved to the gallery; the saved
// notice shows for 1.5 s after each.
class Recorder : public engine::Component {
 public:
  std::int32_t videoHeight = 1280;
  bool recordMicrophone = false;
  engine::Ref<engine::audio::AudioSource> microphoneSource;
  engine::Ref<engine::GameObject> saved;
  // Finished videos whose hand-over to the gallery failed (a full disk, a folder that
  // cannot be written); Save() tries them again, as does the next start of the feature.
  std::vector<std::string> paths;

  std::shared_ptr<engine::media::Mp4Recorder> videoRecorder;
  std::unique_ptr<engine::media::DrawnFrameFeed> cameraInput;
  std::unique_ptr<engine::media::AudioInput> audioInput;
  std::shared_ptr<engine::media::RecordingClock> recordingClock;

  void StartRecording();
  void StopRecording();
  void MakeScreenShot();
  void Save();
  bool isRecording() const { return recording_; }
  // Seconds since the recording started, for the elapsed-time display.
  double RecordingSeconds() const;

  // Where the recorder writes its files before they are copied to the gallery.
  static std::string RecordingsFolder();

  void Start() override;
  void OnDestroy() override;

  static void Declare(engine::Declaration<Recorder>& d) {
    d.Field("videoHeight", &Recorder::videoHeight)
        .Field("recordMicrophone", &Recorder::recordMicrophone)
        .Field("microphoneSource", &Recorder::microphoneSource)
        .Field("saved", &Recorder::saved);
    d.Operation("StartRecording", &Recorder::StartRecording)
        .Operation("StopRecording", &Recorder::StopRecording)
        .Operation("MakeScreenShot", &Recorder::MakeScreenShot)
        .Operation("Save", &Recorder::Save);
  }

 private:
  engine::Task BeginRecording(std::uint64_t attempt);
  // Starts the microphone and waits (at most a second) for its first samples.
  engine::Task StartMicrophone(std::uint64_t attempt);
  void StopMicrophone();
  engine::Task CaptureScreenShot(int width, int height);
  void OnReplay(const std::string& path);
  // Working copies of earlier recordings: unfinished ones left by a run that was killed go,
  // finished ones the gallery did not take go back into `paths`.
  void TakeUpLeftovers();
  engine::Task ShowFinished();
  void SetCaptureHint();

  bool recording_ = false;
  bool microphone_ready_ = false;
  std::uint64_t attempt_ = 0;  // a stop before the recording started cancels that start
};

}  // namespace kiln
