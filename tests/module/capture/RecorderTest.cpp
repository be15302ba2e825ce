/*
 * Drives a recorder through whole scenes and checks the files that reach the gallery, next to a
 * plain test of how the video size is derived. Make builds the scene and wires up the recorder,
 * Record runs it and returns the finished video, and the tests probe that file for its streams,
 * size and length. Two clocks matter: frames advance a virtual one at 60 a second, while the
 * microphone follows real time, so the frame count and the sleep per frame are chosen separately.
 */
#include "module/capture/Recorder.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "engine/audio/AudioSource.h"
#include "engine/media/Microphone.h"
#include "engine/render/ImageCodec.h"
#include "tests/module/capture/CaptureTestSupport.h"

namespace kiln {
namespace {

using test::Probe;

// The width is height * screen_w / screen_h with the fraction dropped: 1280 * 1080 / 2340 is
// 590.77 and gives 590. The third case is a landscape screen, where the width comes out larger
// than the set height.
TEST(VideoSize, FollowsTheScreensAspectAtTheSetHeight) {
  struct Case {
    int height, screen_w, screen_h, want_w;
  } cases[] = {{1280, 1080, 1920, 720}, {1280, 1080, 2340, 590}, {720, 1280, 720, 1280},
               {1280, 1536, 2048, 960}};
  for (const auto& c : cases) {
    VideoSize v = VideoSizeFor(c.height, c.screen_w, c.screen_h);
    EXPECT_EQ(v.width, c.want_w) << c.screen_w << "x" << c.screen_h;
    EXPECT_EQ(v.height, c.height);
  }
}

class RecorderTest : public test::CaptureTest {
 protected:
  Recorder* Make(bool microphone) {
    Open(360, 640);
    engine::GameObject* go = world.CreateGameObject("Recorder");
    auto* mic = world.CreateGameObject("Microphone")->AddComponent<engine::audio::AudioSource>();
    notice_ = world.CreateGameObject("Saved");
    notice_->SetActive(false);
    auto* r = go->AddComponent<Recorder>();
    r->videoHeight = 640;
    r->recordMicrophone = microphone;
    r->microphoneSource = mic;
    r->saved = notice_;
    return r;
  }
  // Records `frames` frames of the scene and waits for the gallery copy.
  std::filesystem::path Record(Recorder* r, int frames, int sleep_us = 1000) {
    // The notice hides itself again, so notice_seen_ latches it on every polled frame instead of
    // reading it once at the end. If no video arrives within the 3000 frames the returned path is
    // empty, which is why callers assert on it before probing.
    r->StartRecording();
    for (int i = 0; i < frames; ++i) {
      camera->backgroundColor = {i % 60 / 60.0f, 0.3f, 0.5f, 1};
      Step();
      usleep(sleep_us);  // the microphone runs on the wall clock
    }
    r->StopRecording();
    EXPECT_TRUE(StepUntil(
        [&] {
          notice_seen_ = notice_seen_ || notice_->activeSelf();
          return !Gallery(".mp4").empty();
        },
        3000));
    auto files = Gallery(".mp4");
    return files.empty() ? std::filesystem::path() : files.front();
  }
  engine::GameObject* notice_ = nullptr;
  bool notice_seen_ = false;
};

TEST_F(RecorderTest, AVideoWithoutMicrophoneHasNoSoundTrackAndShowsTheSavedNotice) {
  Recorder* r = Make(false);
  auto file = Record(r, 300);  // 5 s on the virtual clock
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(notice_seen_) << "the notice shows once the file is handed over";
  auto info = Probe(file);
  ASSERT_EQ(info["streams"].size(), 1u);
  const auto& v = info["streams"][0];
  EXPECT_EQ(v["codec_name"], "h264");
  EXPECT_EQ(v["width"], 360);
  EXPECT_EQ(v["height"], 640);
  EXPECT_EQ(v["r_frame_rate"], "30/1");
  EXPECT_NEAR(std::stod(info["format"]["duration"].get<std::string>()), 5.0, 0.2);
  // 95 frames are about 1.58 s, just over the time the notice stays up.
  StepUntil([&] { return !notice_->activeSelf(); }, 95);  // 1.5 s after it showed
  EXPECT_FALSE(notice_->activeSelf());
}

TEST_F(RecorderTest, WithAMicrophoneTheVideoGetsAnAacTrack) {
  engine::media::Microphone::SetDefaultDevice("tone");
  Recorder* r = Make(true);
  auto file = Record(r, 120);
  // The default device is static state that outlives the fixture, so it is put back before the
  // first assertion that could leave the test early.
  engine::media::Microphone::SetDefaultDevice("");
  ASSERT_FALSE(file.empty());
  auto info = Probe(file);
  ASSERT_EQ(info["streams"].size(), 2u) << info.dump();
  EXPECT_EQ(info["streams"][1]["codec_name"], "aac");
  EXPECT_EQ(info["streams"][1]["channels"], 2);
}

TEST_F(RecorderTest, AMissingMicrophoneEndsTheWaitAndRecordsWithoutSound) {
  engine::media::Microphone::SetDefaultDevice("none");
  Recorder* r = Make(true);
  // The wait for samples gives up after a second of both clocks; the recording follows.
  auto file = Record(r, 150, 10'000);
  engine::media::Microphone::SetDefaultDevice("");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(Probe(file)["streams"].size(), 1u);
}

TEST_F(RecorderTest, APhotoIsAPngOfTheWholeScreen) {
  Recorder* r = Make(false);
  camera->backgroundColor = {0, 1, 0, 1};
  r->MakeScreenShot();
  // Read at the end of this frame, handed to the gallery one frame later with the notice.
  Step(2);
  EXPECT_TRUE(notice_->activeSelf());
  ASSERT_TRUE(StepUntil([&] { return !Gallery(".png").empty(); }, 3000));
  std::ifstream in(Gallery(".png").front(), std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  auto decoded = engine::render::DecodeImage(bytes);
  ASSERT_TRUE(decoded.picture);
  EXPECT_EQ(decoded.picture->width, 360);
  EXPECT_EQ(decoded.picture->height, 640);
  EXPECT_GT(decoded.picture->Pixel(10, 10)[1], 200);
}

}  // namespace
}  // namespace kiln
