#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Mixer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/World.h"
#include "engine/media/AudioInput.h"
#include "engine/media/DrawnFrameFeed.h"
#include "engine/media/Microphone.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/SceneCamera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/media/MediaTestSupport.h"

namespace {

using namespace engine;
using kiln::test::Probe;
using kiln::test::TempFolder;

// The picture of video frame at `seconds`, through ffmpeg.
PictureRef FrameAt(const std::string& video, double seconds, const std::string& png) {
  std::string cmd = "ffmpeg -v error -y -ss " + std::to_string(seconds) + " -i '" + video +
                    "' -frames:v 1 '" + png + "'";
  if (std::system(cmd.c_str()) != 0) return nullptr;
  std::ifstream in(png, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  return render::DecodeImage(bytes).picture;
}

// A 320x240 off-screen display for the recordings below.
bool OpenOffscreen(render::FrameRenderer& frame) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const auto options = render::DisplayOptions::Offscreen(320, 240);
  return frame.Open(options);
}

// A camera picture taken anywhere in a slot lands on a slot once the clock is aligned to
// it; the start moves back by less than a frame, never forward.
TEST(RecordingClock, AlignedToAPictureItsFramesFallOnSlots) {
  for (const double picture : {9.99, 10.0, 10.001, 10.0333, 3.51}) {
    double now = 10.02;
    media::RecordingClock clock([&] { return now; });
    clock.AlignToFrame(picture, 30);
    const double start = 10.02 - clock.Now();
    EXPECT_LE(start, 10.02 + 1e-12) << picture;
    EXPECT_GT(start, 10.02 - 1 / 30.0) << picture;
    for (const double later : {picture, picture + 1 / 30.0, picture + 2.0}) {
      const double frames = (later - start) * 30;
      EXPECT_NEAR(frames, std::round(frames), 1e-6) << picture << " " << later;
    }
  }
}

// A world on the virtual clock whose one camera clears to red for the first half second
// and to blue after it, drawn off-screen at 320x240 and recorded at 160x120.
TEST(DrawnFrameFeed, RecordsWhatTheCamerasDrawAtTheVideoRateOnTheRunsClock) {
  SetStderrLogging(false);
  TempFolder dir;
  std::string done;
  {
    render::FrameRenderer frame;
    ASSERT_TRUE(OpenOffscreen(frame));
    World world;
    world.onRender.Add([&] { frame.Render(world); });
    GameObject* cam = world.CreateGameObject("Main Camera");
    auto* camera = cam->AddComponent<render::SceneCamera>();

    media::RecorderSettings s;
    s.width = 160;
    s.height = 120;
    s.path = (dir.path / "camera.mp4").string();
    // Room for every frame: the virtual clock outruns the encoder on a busy machine, and
    // what is checked here is what the cameras drew, not the encoder queue's limit.
    s.queue_frames = 64;
    auto recorder = std::make_shared<media::Mp4Recorder>(s, [&](std::string p) { done = p; });
    auto clock = std::make_shared<media::RecordingClock>([&] { return world.time().time; });
    auto input = std::make_unique<media::DrawnFrameFeed>(recorder, clock);
    for (int i = 0; i < 60; ++i) {
      camera->backgroundColor = i < 30 ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1};
      world.Step(1.0 / 60);
      frame.Present();
    }
    input->Dispose();
    EXPECT_EQ(input->frames_missed(), 0);
    EXPECT_EQ(input->frames_sent(), 30);  // the slots nearest to 1/60 s .. 1 s: 1 to 30
    recorder->Dispose();
    recorder->Wait();
    world.Step(1.0 / 60);  // the completion arrives at the start of a frame
  }
  ASSERT_EQ(done, (dir.path / "camera.mp4").string());
  auto info = Probe(done);
  ASSERT_EQ(info["streams"].size(), 1u);
  EXPECT_EQ(info["streams"][0]["width"], 160);
  EXPECT_EQ(info["streams"][0]["nb_frames"], "30");
  auto early = FrameAt(done, 0.2, (dir.path / "early.png").string());
  auto late = FrameAt(done, 0.8, (dir.path / "late.png").string());
  ASSERT_TRUE(early && late);
  const std::uint8_t* e = early->Pixel(80, 60);
  const std::uint8_t* l = late->Pixel(80, 60);
  EXPECT_GT(e[0], 200);
  EXPECT_LT(e[2], 60);
  EXPECT_LT(l[0], 60);
  EXPECT_GT(l[2], 200);
}

// A red camera under a green UI panel over the left half of the screen: the camera tap
// records the red only, the whole-frame tap the panel too, both from the same frames.
TEST(DrawnFrameFeed, TheWholeFrameSourceRecordsTheUiOverTheCameras) {
  SetStderrLogging(false);
  TempFolder dir;
  const std::string cameras = (dir.path / "cameras.mp4").string();
  const std::string whole = (dir.path / "whole.mp4").string();
  {
    render::FrameRenderer frame;
    ASSERT_TRUE(OpenOffscreen(frame));
    World world;
    world.onRender.Add([&] { frame.Render(world); });
    GameObject* cam = world.CreateGameObject("Main Camera");
    cam->AddComponent<render::SceneCamera>()->backgroundColor = Color{1, 0, 0, 1};
    GameObject* canvas = world.CreateGameObject("Canvas");
    auto* crt = canvas->AddComponent<ui::RectTransform>();
    crt->anchorMin = {0, 0};
    crt->anchorMax = {1, 1};
    crt->sizeDelta = {0, 0};
    canvas->AddComponent<ui::Canvas>();
    GameObject* panel = world.CreateGameObject("Panel", &canvas->transform());
    auto* prt = panel->AddComponent<ui::RectTransform>();
    prt->anchorMin = {0, 0};
    prt->anchorMax = {0.5f, 1};
    prt->sizeDelta = {0, 0};
    panel->AddComponent<ui::Image>()->color = Color{0, 1, 0, 1};

    auto clock = std::make_shared<media::RecordingClock>([&] { return world.time().time; });
    auto record = [&](const std::string& path) {
      media::RecorderSettings s;
      s.width = 160;
      s.height = 120;
      s.path = path;
      return std::make_shared<media::Mp4Recorder>(s, nullptr);
    };
    auto camera_recorder = record(cameras);
    auto whole_recorder = record(whole);
    // Set up before the frames come: the queue does not hold a busy machine's set-up time.
    ASSERT_TRUE(camera_recorder->ok() && whole_recorder->ok());
    media::DrawnFrameFeed camera_input(camera_recorder, clock);
    media::DrawnFrameFeed whole_input(whole_recorder, clock,
                                      media::DrawnFrameFeed::Source::kWholeFrame);
    for (int i = 0; i < 20; ++i) {
      world.Step(1.0 / 30);
      frame.Present();
    }
    camera_input.Dispose();
    whole_input.Dispose();
    // Both sources offer every frame; a busy machine's encoder may refuse one of either
    // (its queue is bounded), which costs the video a frame, not the picture under test.
    EXPECT_EQ(camera_input.frames_sent() + camera_input.frames_missed(),
              whole_input.frames_sent() + whole_input.frames_missed());
    EXPECT_GT(whole_input.frames_sent(), 15);
    for (auto& r : {camera_recorder, whole_recorder}) {
      r->Dispose();
      r->Wait();
    }
  }
  MainThreadQueue::Drain();
  auto camera_frame = FrameAt(cameras, 0.3, (dir.path / "cameras.png").string());
  auto whole_frame = FrameAt(whole, 0.3, (dir.path / "whole.png").string());
  ASSERT_TRUE(camera_frame && whole_frame);
  const std::uint8_t* under_panel = camera_frame->Pixel(40, 60);
  const std::uint8_t* panel_shown = whole_frame->Pixel(40, 60);
  const std::uint8_t* beside_panel = whole_frame->Pixel(120, 60);
  EXPECT_GT(under_panel[0], 200);
  EXPECT_LT(under_panel[1], 60);
  EXPECT_LT(panel_shown[0], 60);
  EXPECT_GT(panel_shown[1], 200);
  EXPECT_GT(beside_panel[0], 200);
  EXPECT_LT(beside_panel[1], 60);
}

// The synthetic microphone played muted through a source: its samples reach the recorder
// and the file gets a sound track of about the recording's length.
TEST(AudioInput, TakesASourcesSamplesForTheRecording) {
  SetStderrLogging(false);
  TempFolder dir;
  audio::Mixer::Shutdown();
  {
    World world;
    GameObject* mic = world.CreateGameObject("Microphone");
    auto* source = mic->AddComponent<audio::AudioSource>();
    audio::AudioClipPtr clip = media::Microphone::Start("tone", true, 60, 44100);
    source->SetClip(clip);
    source->SetLoop(true);
    source->Play();

    media::RecorderSettings s;
    s.width = 64;
    s.height = 64;
    s.sample_rate = audio::AudioClip::kSampleRate;
    s.channels = 2;
    s.path = (dir.path / "sound.mp4").string();
    auto recorder = std::make_shared<media::Mp4Recorder>(s, nullptr);
    auto clock = std::make_shared<media::RecordingClock>();
    media::AudioInput input(recorder, clock, *source, true);
    std::vector<std::uint8_t> grey(64 * 64 * 4, 128);
    for (int i = 0; i < 30; ++i) {
      recorder->CommitFrame(grey.data(), 64, 64, false, clock->Now());
      usleep(33'000);
    }
    EXPECT_GT(media::Microphone::GetPosition(""), 0);
    input.Dispose();
    media::Microphone::End("");
    EXPECT_GT(input.frames_sent(), audio::AudioClip::kSampleRate / 2);
    recorder->Dispose();
    recorder->Wait();
  }
  MainThreadQueue::Drain();
  audio::Mixer::Shutdown();
  auto info = Probe(dir.path / "sound.mp4");
  ASSERT_EQ(info["streams"].size(), 2u) << info.dump();
  EXPECT_EQ(info["streams"][1]["codec_name"], "aac");
  EXPECT_NEAR(std::stod(info["streams"][1]["duration"].get<std::string>()), 1.0, 0.35);
}

TEST(Microphone, WithoutOneThePositionStaysAtZero) {
  SetStderrLogging(false);
  audio::AudioClipPtr clip = media::Microphone::Start("none", true, 60, 44100);
  ASSERT_TRUE(clip);
  EXPECT_NEAR(clip->length(), 60.0, 1e-6);
  usleep(50'000);
  EXPECT_EQ(media::Microphone::GetPosition(""), 0);
  EXPECT_FALSE(media::Microphone::IsRecording(""));
  media::Microphone::End("");
}

}  // namespace
