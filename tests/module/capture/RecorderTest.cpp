#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/media/Microphone.h"
#include "engine/render/ImageCodec.h"
#include "module/capture/Recorder.h"
#include "tests/module/capture/CaptureTestSupport.h"

namespace kiln {
namespace {

using test::Probe;
namespace fs = std::filesystem;

// What a player reads from a video: durations, key frames, flashes of the picture and
// beeps of the sound (the project's checking script, as JSON).
nlohmann::json AvReport(const fs::path& video) {
  const std::string cmd = "python3 '" + std::string(KILN_AV_SYNC) + "' '" + video.string() + "'";
  std::string out;
  if (FILE* pipe = popen(cmd.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return nlohmann::json::parse(out, nullptr, false);
}

// A process id that no process has: a child that has ended and been reaped.
long DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

TEST(VideoSize, FollowsTheScreensAspectAtTheSetHeight) {
  struct Case {
    int height, screen_w, screen_h, want_w;
  } cases[] = {{1280, 1080, 1920, 720},
               {1280, 1080, 2340, 590},
               {720, 1280, 720, 1280},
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

// The camera picture flashes for 0.1 s at every whole second of the run's clock and the
// microphone beeps at the same moments: in the file, sound and picture are as long as each
// other and every beep lies within 40 ms of its flash, with a key frame every 3 s.
TEST_F(RecorderTest, PictureAndSoundOfAVideoKeepTimeWithEachOther) {
  engine::media::Microphone::SetDefaultDevice("beep");
  Recorder* r = Make(true);
  Step(20);
  r->StartRecording();
  for (int i = 0; i < 440; ++i) {                   // 7.3 s
    const double t = world.time().time + 1.0 / 60;  // the time of the frame to draw
    const bool flash = std::fmod(t, 1.0) < 0.1;
    camera->backgroundColor =
        flash ? engine::Color{1, 1, 1, 1} : engine::Color{0.1f, 0.1f, 0.1f, 1};
    Step();
    usleep(4000);  // the encoder keeps up with the virtual clock
  }
  r->StopRecording();
  engine::media::Microphone::SetDefaultDevice("");
  ASSERT_TRUE(StepUntil([&] { return !Gallery(".mp4").empty(); }, 3000));
  const auto report = AvReport(Gallery(".mp4").front());
  ASSERT_TRUE(report.is_object()) << "no report from " << KILN_AV_SYNC;
  EXPECT_EQ(report["fps"], 30.0);
  EXPECT_NEAR(report["audio_duration"].get<double>(), report["video_duration"].get<double>(),
              1 / 30.0 + 1e-6)
      << report.dump();
  const auto& flashes = report["flashes"];
  const auto& beeps = report["beeps"];
  ASSERT_GE(flashes.size(), 7u) << report.dump();
  EXPECT_EQ(beeps.size(), flashes.size()) << report.dump();
  for (const auto& offset : report["beep_minus_flash"]) {
    EXPECT_LE(std::fabs(offset.get<double>()), 0.040) << report.dump();
  }
  std::vector<double> keys = report["key_frames"];
  ASSERT_EQ(keys.size(), 3u) << report.dump();
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_NEAR(keys[i], 3.0 * i, 1 / 30.0 + 1e-6);
}

// A gallery that refuses the video (a full disk, a folder that cannot be written): the
// video waits in `paths` and in the recordings folder, and reaches the gallery once it
// takes files again, through Save() or through the next start of the feature, leaving no
// working copy behind.
TEST_F(RecorderTest, AVideoTheGalleryRefusedReachesItOnceItTakesFilesAgain) {
  if (geteuid() != 0) GTEST_SKIP() << "a full and a read-only folder are made with mount()";
  struct Case {
    const char* name;
    const char* options;  // of the tmpfs mounted over the gallery
    bool again_by_save;   // else by a new recorder's start
  } cases[] = {{"full", "size=4k", true}, {"read-only", "ro", false}};
  const fs::path gallery = dir_.path / "Pictures" / "Kiln";
  const fs::path working = dir_.path / "cache" / "kiln" / "recordings";
  Recorder* r = Make(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(gallery);
    ASSERT_EQ(::mount("tmpfs", gallery.c_str(), "tmpfs", 0, c.options), 0) << std::strerror(errno);
    if (std::string(c.name) == "full") {
      // Leaves less room than a video needs.
      std::ofstream(gallery / "filler", std::ios::binary) << std::string(3000, 'x');
    }
    r->StartRecording();
    for (int i = 0; i < 60; ++i) {
      camera->backgroundColor = {i / 60.0f, 0.3f, 0.5f, 1};
      Step();
      usleep(2000);
    }
    r->StopRecording();
    ASSERT_TRUE(StepUntil([&] { return !r->paths.empty(); }, 3000));
    ASSERT_EQ(r->paths.size(), 1u);
    EXPECT_TRUE(fs::exists(r->paths.front())) << "the video is kept";
    ASSERT_EQ(::umount(gallery.c_str()), 0);
    if (c.again_by_save) {
      r->Save();
    } else {
      world.DestroyImmediate(r->gameObject());
      r = Make(false);  // the feature starts again
      Step();
    }
    ASSERT_TRUE(StepUntil([&] { return Gallery(".mp4").size() == 1; }, 3000));
    StepUntil([&] { return r->paths.empty() && fs::is_empty(working); }, 300);
    EXPECT_TRUE(r->paths.empty());
    EXPECT_TRUE(fs::is_empty(working)) << "no working copy is left";
    EXPECT_GT(Probe(Gallery(".mp4").front())["streams"].size(), 0u) << "a playable video";
    fs::remove(Gallery(".mp4").front());
  }
}

// What a run killed while recording leaves in the recordings folder: its unfinished file
// (no index, unplayable) goes at the next start, a finished one it had not handed over yet
// reaches the gallery; the files of a run still going are left alone.
TEST_F(RecorderTest, TheNextStartClearsUpAfterARunThatWasKilled) {
  const fs::path working = dir_.path / "cache" / "kiln" / "recordings";
  fs::create_directories(working);
  const long dead = DeadPid();
  const long alive = static_cast<long>(getppid());
  auto name = [](long pid, int n, const char* ext) {
    return "recording-1798760000000-" + std::to_string(pid) + "-" + std::to_string(n) + ext;
  };
  std::ofstream(working / name(dead, 1, ".mp4.part")) << "an MP4 without its index";
  std::ofstream(working / name(alive, 2, ".mp4.part")) << "being written";
  // A finished video of the dead run: any file the gallery can copy does.
  std::ofstream(working / name(dead, 3, ".mp4")) << "finished";
  Open(360, 640);
  world.CreateGameObject("Recorder")->AddComponent<Recorder>();
  Step();
  ASSERT_TRUE(StepUntil([&] { return Gallery(".mp4").size() == 1; }, 3000));
  StepUntil([&] { return !fs::exists(working / name(dead, 3, ".mp4")); }, 300);
  EXPECT_FALSE(fs::exists(working / name(dead, 1, ".mp4.part")));
  EXPECT_FALSE(fs::exists(working / name(dead, 3, ".mp4")));
  EXPECT_TRUE(fs::exists(working / name(alive, 2, ".mp4.part")));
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
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(bytes[25], 6) << "a 32-bit RGBA picture (PNG colour type 6)";
  auto decoded = engine::render::DecodeImage(bytes);
  ASSERT_TRUE(decoded.picture);
  EXPECT_EQ(decoded.picture->width, 360);
  EXPECT_EQ(decoded.picture->height, 640);
  EXPECT_GT(decoded.picture->Pixel(10, 10)[1], 200);
}

}  // namespace
}  // namespace kiln
