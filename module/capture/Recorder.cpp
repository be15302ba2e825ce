/*
 * Takes videos and photos of the scene and passes them to the gallery. For a video, StartRecording
 * starts the BeginRecording task, which may wait for the microphone and then creates the encoder
 * and the inputs that feed it. StopRecording ends the inputs, then the encoder, whose callback
 * brings the finished path to OnReplay. Starts and stops both raise attempt_, so a task that was
 * waiting sees that its number is out of date and ends. Photos take a separate path, through
 * CaptureScreenShot.
 */
#include "module/capture/Recorder.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <utility>

#include "engine/app/Screen.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/UserFolders.h"
#include "engine/core/World.h"
#include "engine/media/GallerySaver.h"
#include "engine/media/Microphone.h"
#include "engine/render/FrameRenderer.h"
#include "module/facepaint/UIController.h"

namespace kiln {

namespace {

constexpr int kFrameRate = 30;
constexpr std::int64_t kVideoBitRate = 5909760;
constexpr double kKeyFrameSeconds = 3;
constexpr int kMicrophoneSeconds = 60;
constexpr int kMicrophoneRate = 44100;
constexpr double kMicrophoneWait = 1.0;  // no samples by then: no microphone
constexpr double kSavedSeconds = 1.5;
// The speaker mode's enumeration value for stereo, which is what the mixer plays.
constexpr int kStereoSpeakerMode = 2;

}  // namespace

// The width follows the screen's shape: 1280 high on a 1125x2436 screen gives 591.13, cut to 591.
// A screen without height gives width 0 instead of a division by zero.
VideoSize VideoSizeFor(int video_height, int screen_width, int screen_height) {
  if (screen_height <= 0) return {0, video_height};
  const float width = static_cast<float>(video_height) / static_cast<float>(screen_height) *
                      static_cast<float>(screen_width);
  return {static_cast<int>(width), video_height};
}

std::string Recorder::RecordingsFolder() {
  return (engine::UserCacheFolder() / "kiln" / "recordings").string();
}

void Recorder::SetCaptureHint() {
  UIController* ui = UIController::instance();
  if (ui && ui->TaptoCaptureText) ui->TaptoCaptureText->text = " ";
}

// The clock object is kept after a stop, so it is the recording_ test that makes this return 0
// between recordings.
double Recorder::RecordingSeconds() const {
  return recording_ && recordingClock ? recordingClock->Now() : 0;
}

void Recorder::StartRecording() {
  if (recording_) StopRecording();
  SetCaptureHint();
  // Set before the task runs, so a tap during the microphone wait counts as a stop and not as a
  // second start.
  recording_ = true;
  StartTask(BeginRecording(++attempt_));
}

engine::Task Recorder::BeginRecording(std::uint64_t attempt) {
  // The run's own clock: the wall clock in a window, the virtual one when headless.
  engine::World* world = &engine::World::Current();
  recordingClock =
      std::make_shared<engine::media::RecordingClock>([world] { return world->time().time; });
  microphone_ready_ = false;
  if (recordMicrophone) {
    // The microphone comes first: without samples the file gets no sound track at all.
    co_await StartMicrophone(attempt);
    if (attempt != attempt_) co_return;  // stopped meanwhile
  }
  const VideoSize size =
      VideoSizeFor(videoHeight, engine::app::Screen::width(), engine::app::Screen::height());
  engine::media::RecorderSettings s;
  s.width = size.width;
  s.height = size.height;
  s.frame_rate = kFrameRate;
  s.sample_rate = microphone_ready_ ? engine::audio::AudioClip::kSampleRate : 0;
  s.channels = microphone_ready_ ? kStereoSpeakerMode : 0;
  s.video_bit_rate = kVideoBitRate;
  s.key_frame_interval = kKeyFrameSeconds;
  std::error_code ec;
  std::filesystem::create_directories(RecordingsFolder(), ec);
  // Time, process id and attempt number together keep the names apart, even for two starts within
  // the same millisecond.
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  s.path = (std::filesystem::path(RecordingsFolder()) /
            ("recording-" + std::to_string(stamp) + "-" + std::to_string(::getpid()) + "-" +
             std::to_string(attempt) + ".mp4"))
               .string();
  // A Ref and not a bare this, because the file can be finished after the component is gone; get()
  // then gives null and the else branch keeps the video.
  engine::Ref<Recorder> self(this);
  videoRecorder = std::make_shared<engine::media::Mp4Recorder>(s, [self](std::string path) {
    if (Recorder* r = self.get()) {
      r->OnReplay(path);
    } else if (!path.empty()) {
      // The scene went while the file was being finished: the video is still kept.
      engine::media::GallerySaver::SaveMediaAsync(path, "", true);
    }
  });
  cameraInput = std::make_unique<engine::media::CameraInput>(videoRecorder, recordingClock);
  if (microphone_ready_ && microphoneSource) {
    audioInput = std::make_unique<engine::media::AudioInput>(videoRecorder, recordingClock,
                                                              *microphoneSource, true);
  }
}

// Reports its result through microphone_ready_: an early return leaves it false, and a start that
// is still current then goes on without sound.
engine::Task Recorder::StartMicrophone(std::uint64_t attempt) {
  engine::audio::AudioSource* source = microphoneSource.get();
  if (!source) {
    engine::Log("Recorder: no microphone source; recording without sound");
    co_return;
  }
  source->SetClip(
      engine::media::Microphone::Start("", true, kMicrophoneSeconds, kMicrophoneRate));
  // Both deadlines must pass. The world's time can be virtual and run ahead of real time, so the
  // steady clock still gives the device a real second to answer.
  const double until = engine::World::Current().time().time + kMicrophoneWait;
  const auto wall_until =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(kMicrophoneWait);
  // Waits frame by frame, so the screen goes on meanwhile.
  while (engine::media::Microphone::GetPosition("") <= 0) {
    if (attempt != attempt_) co_return;
    if (engine::World::Current().time().time >= until &&
        std::chrono::steady_clock::now() >= wall_until) {
      engine::Log("Recorder: no microphone answered within a second; recording without sound");
      engine::media::Microphone::End("");
      co_return;
    }
    co_await engine::NextFrame();
    // The source can be destroyed during the frame wait, hence this test and the fresh pointer
    // below.
    if (!microphoneSource) co_return;
  }
  source = microphoneSource.get();
  source->SetLoop(true);
  source->Play();
  // Playback joins where the microphone is now: at 4410 samples, starting from 0 would leave the
  // sound 0.1 s behind at 44100 a second.
  source->SetTimeSamples(engine::media::Microphone::GetPosition(""));
  microphone_ready_ = true;
}

void Recorder::StopMicrophone() {
  engine::media::Microphone::End("");
  if (microphoneSource) microphoneSource->Stop();
}

void Recorder::StopRecording() {
  ++attempt_;  // a start still waiting for the microphone gives up
  if (!recording_) return;
  recording_ = false;
  // The inputs go before the encoder they feed, so neither is still delivering frames or sound
  // when it is disposed of.
  if (audioInput) {
    StopMicrophone();
    audioInput->Dispose();
    audioInput.reset();
  } else if (recordMicrophone) {
    StopMicrophone();
  }
  if (cameraInput) {
    cameraInput->Dispose();
    cameraInput.reset();
  }
  if (videoRecorder) {
    const auto stats = videoRecorder->stats();
    videoRecorder->Dispose();
    engine::Log("Recorder: stopped after " + std::to_string(stats.frames_queued) +
                " frames (" + std::to_string(stats.frames_dropped) + " dropped)");
  }
}

void Recorder::OnReplay(const std::string& path) {
  if (path.empty()) {
    engine::Log("Recorder: the video could not be finished; nothing was saved");
    return;
  }
  engine::Ref<Recorder> self(this);
  engine::media::GallerySaver::SaveMediaAsync(
      path, "", true, [self, path](std::filesystem::path saved) {
        std::error_code ec;
        if (saved.empty()) {
          // Kept for Save to try again; the file itself stays on disk, since the gallery has no
          // copy of it.
          if (Recorder* r = self.get()) r->paths.push_back(path);
          return;
        }
        // The gallery has its copy; the recorder's own file was only a working copy.
        std::filesystem::remove(path, ec);
      });
  StartTask(ShowFinished());
}

void Recorder::Save() {
  for (const std::string& path : paths) {
    engine::media::GallerySaver::SaveMediaAsync(path, "", true);
  }
  paths.clear();
}

void Recorder::MakeScreenShot() {
  SetCaptureHint();
  StartTask(CaptureScreenShot(engine::app::Screen::width(), engine::app::Screen::height()));
}

engine::Task Recorder::CaptureScreenShot(int width, int height) {
  // The pixels are read back from the drawn frame, so the read waits until drawing has ended.
  co_await engine::EndOfFrame();
  engine::render::FrameRenderer* frame = engine::render::FrameRenderer::Current();
  if (!frame || !frame->is_open()) {
    engine::Log("Recorder: nothing is drawn, so there is no photo to take");
    co_return;
  }
  auto picture = std::make_shared<engine::Picture>(
      frame->renderer().ReadPixels({0, 0, width, height}));
  picture->mipmaps = true;
  frame->renderer().CompressTexture(picture, true);
  co_await engine::NextFrame();
  engine::media::GallerySaver::SavePictureAsync(*picture, "");
  StartTask(ShowFinished());
}

engine::Task Recorder::ShowFinished() {
  if (saved) saved->SetActive(true);
  co_await engine::Seconds(kSavedSeconds);
  if (saved) saved->SetActive(false);
}

void Recorder::OnDestroy() {
  // Lets a running video be finished; if the component is gone by then, the encoder's callback
  // saves the file without it.
  if (recording_) StopRecording();
}

}  // namespace kiln
