#include "module/capture/Recorder.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <set>
#include <utility>

#include "engine/app/Screen.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClock.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/UserFolders.h"
#include "engine/core/World.h"
#include "engine/face/FaceTracker.h"
#include "engine/media/AudioInput.h"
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

// Videos on their way to the gallery (main thread only): not to be taken up twice.
std::set<std::string>& InFlight() {
  static std::set<std::string> paths;
  return paths;
}

// Hands a finished video to the gallery. Once the gallery has its copy the working copy
// goes; when the gallery refused it, the video stays in the recorder's `paths` (and in the
// recordings folder, for the next start of the feature).
void HandOver(engine::Ref<Recorder> recorder, const std::string& path) {
  if (!InFlight().insert(path).second) return;
  engine::media::GallerySaver::SaveMediaAsync(
      path, "", true, [recorder, path](std::filesystem::path saved) {
        InFlight().erase(path);
        Recorder* r = recorder.get();
        if (saved.empty()) {
          engine::Log("Recorder: the gallery did not take " + path + "; it is kept for later");
          if (r && std::find(r->paths.begin(), r->paths.end(), path) == r->paths.end()) {
            r->paths.push_back(path);
          }
          return;
        }
        std::error_code ec;
        std::filesystem::remove(path, ec);
        // The gallery takes files again: what it refused before goes after this one.
        if (r && !r->paths.empty()) r->Save();
      });
}

// The process that wrote a working copy, from its name "recording-<ms>-<pid>-<n>.mp4...".
long OwnerOf(const std::string& name) {
  const auto first = name.find('-');
  const auto second = first == std::string::npos ? first : name.find('-', first + 1);
  if (second == std::string::npos) return 0;
  try {
    return std::stol(name.substr(second + 1));
  } catch (const std::exception&) {
    return 0;
  }
}

// When the camera picture on screen was taken: the face tracker's picture belongs to a
// frame of the run, and the sound clock knows when that frame began.
engine::media::DrawnFrameFeed::PictureTime CameraPictureTime() {
  engine::Ref<engine::face::FaceTracker> tracker;
  for (engine::Transform* root : engine::World::Current().roots()) {
    auto found = root->gameObject()->GetComponentsInChildren<engine::face::FaceTracker>(true);
    if (!found.empty()) {
      tracker = engine::Ref<engine::face::FaceTracker>(found.front());
      break;
    }
  }
  if (!tracker) return nullptr;
  return [tracker]() -> std::optional<double> {
    const engine::face::FaceTracker* t = tracker.get();
    if (!t || !t->cameraPicture()) return std::nullopt;
    return engine::audio::AudioClock::WhenRunWas(t->cameraPictureTime());
  };
}

bool Alive(long pid) {
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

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
  recordingClock.reset();  // the elapsed time reads 0 until this recording's clock starts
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
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  s.path = (std::filesystem::path(RecordingsFolder()) /
            ("recording-" + std::to_string(stamp) + "-" + std::to_string(::getpid()) + "-" +
             std::to_string(attempt) + ".mp4"))
               .string();
  engine::Ref<Recorder> self(this);
  videoRecorder = std::make_shared<engine::media::Mp4Recorder>(s, [self](std::string path) {
    if (Recorder* r = self.get()) {
      r->OnReplay(path);
    } else if (!path.empty()) {
      // The scene went while the file was being finished: the video still reaches the gallery.
      HandOver(self, path);
    }
  });
  // The encoders are set up on the recorder's thread; the frames wait for them.
  while (!videoRecorder->ready()) {
    co_await engine::NextFrame();
    if (attempt != attempt_) co_return;  // stopped meanwhile: StopRecording disposed it
  }
  // Picture and sound on one clock: the monotonic wall clock, or the run's virtual one in a
  // headless run (where the sound follows it too). Made once the microphone and the
  // encoders are there, so that the video starts with its first frame.
  recordingClock = std::make_shared<engine::media::RecordingClock>();
  engine::media::DrawnFrameFeed::PictureTime picture_time = CameraPictureTime();
  if (picture_time) {
    // The camera's pictures fall on the video's slots when it gives them at that rate.
    if (const auto taken = picture_time()) recordingClock->AlignToFrame(*taken, kFrameRate);
  }
  cameraInput = std::make_unique<engine::media::DrawnFrameFeed>(
      videoRecorder, recordingClock, engine::media::DrawnFrameFeed::Source::kCameras,
      std::move(picture_time));
  if (microphone_ready_ && microphoneSource) {
    audioInput = std::make_unique<engine::media::AudioInput>(videoRecorder, recordingClock,
                                                             *microphoneSource, true);
  }
  engine::Log("Recorder: recording " + std::to_string(s.width) + "x" + std::to_string(s.height) +
              (audioInput ? " with sound" : " without sound"));
}

engine::Task Recorder::StartMicrophone(std::uint64_t attempt) {
  engine::audio::AudioSource* source = microphoneSource.get();
  if (!source) {
    engine::Log("Recorder: no microphone source; recording without sound");
    co_return;
  }
  // Opening an input device can take a second or more: it opens off the main thread.
  auto opening = std::async(std::launch::async, [] {
    return engine::media::Microphone::Start("", true, kMicrophoneSeconds, kMicrophoneRate);
  });
  while (opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    co_await engine::NextFrame();
  }
  engine::audio::AudioClipPtr clip = opening.get();
  if (attempt != attempt_ || !microphoneSource) {
    engine::media::Microphone::End("");
    co_return;
  }
  source = microphoneSource.get();
  source->SetClip(clip);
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
    if (!microphoneSource) co_return;
  }
  source = microphoneSource.get();
  source->SetLoop(true);
  source->Play();
  // The clip plays a little behind the recording position: the speaker side takes a whole
  // device buffer at once and would otherwise read places not written yet. Each sample is
  // still stamped with when it was heard, so the delay does not reach the video.
  const std::int64_t length = clip ? clip->frame_count() : 0;
  if (length > 0) {
    const std::int64_t behind =
        engine::media::Microphone::Written() - engine::media::Microphone::kPlayLagFrames;
    source->SetTimeSamples((behind % length + length) % length);
  }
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
    engine::Log("Recorder: stopped after " + std::to_string(stats.frames_queued) + " frames (" +
                std::to_string(stats.frames_dropped) + " dropped)");
  }
}

void Recorder::OnReplay(const std::string& path) {
  if (path.empty()) {
    engine::Log("Recorder: the video could not be finished; nothing was saved");
    return;
  }
  HandOver(engine::Ref<Recorder>(this), path);
  StartTask(ShowFinished());
}

void Recorder::Save() {
  std::vector<std::string> pending = std::move(paths);
  paths.clear();
  engine::Ref<Recorder> self(this);
  for (const std::string& path : pending) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;  // gone meanwhile
    HandOver(self, path);
  }
}

void Recorder::TakeUpLeftovers() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const long self_pid = static_cast<long>(::getpid());
  for (fs::directory_iterator it(RecordingsFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("recording-", 0) != 0 || !it->is_regular_file(ec)) continue;
    const long owner = OwnerOf(name);
    // A live recorder of another run (or of this one) is still at its file.
    const bool ours = owner == self_pid;
    if (!ours && Alive(owner)) continue;
    const std::string path = it->path().string();
    if (it->path().extension() == ".part") {
      if (ours) continue;  // being written now
      // A run that was killed while recording: the file has no index and cannot be played.
      std::error_code rm;
      fs::remove(it->path(), rm);
      engine::Log("Recorder: removed " + path + ", a recording that was never finished");
    } else if (it->path().extension() == ".mp4" && !InFlight().count(path) &&
               std::find(paths.begin(), paths.end(), path) == paths.end()) {
      paths.push_back(path);
    }
  }
}

void Recorder::Start() {
  TakeUpLeftovers();
  if (!paths.empty()) {
    engine::Log("Recorder: handing " + std::to_string(paths.size()) +
                " earlier video(s) to the gallery again");
    Save();
  }
}

void Recorder::MakeScreenShot() {
  SetCaptureHint();
  StartTask(CaptureScreenShot(engine::app::Screen::width(), engine::app::Screen::height()));
}

engine::Task Recorder::CaptureScreenShot(int width, int height) {
  co_await engine::EndOfFrame();
  engine::render::FrameRenderer* frame = engine::render::FrameRenderer::Current();
  if (!frame || !frame->is_open()) {
    engine::Log("Recorder: nothing is drawn, so there is no photo to take");
    co_return;
  }
  auto picture =
      std::make_shared<engine::Picture>(frame->renderer().ReadPixels({0, 0, width, height}));
  picture->mipmaps = true;
  picture->alpha = true;  // a 32-bit RGBA picture, opaque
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
