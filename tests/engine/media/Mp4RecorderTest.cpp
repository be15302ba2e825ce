#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/media/Mp4Recorder.h"
#include "tests/engine/media/MediaTestSupport.h"

namespace {

using engine::media::Mp4Recorder;
using engine::media::RecorderSettings;
using kiln::test::DecodeSound;
using kiln::test::Peak;
using kiln::test::Probe;
using kiln::test::TempFolder;

// A frame whose content moves, so the encoder has something to spend bits on.
std::vector<std::uint8_t> MovingFrame(int w, int h, int i) {
  std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      auto* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>((x + i * 7) ^ y);
      p[1] = static_cast<std::uint8_t>(y + i * 3);
      p[2] = static_cast<std::uint8_t>(x * y + i);
      p[3] = 255;
    }
  }
  return rgba;
}

// Records `seconds` of frames at 30 fps (from a screen of another size) and, with sound,
// a 440 Hz tone; returns the finished file's path as the completion callback gave it.
std::string Record(const RecorderSettings& settings, double seconds) {
  std::string done = "not called";
  {
    Mp4Recorder recorder(settings, [&](std::string path) { done = path; });
    EXPECT_TRUE(recorder.ok()) << recorder.error();
    const int frames = static_cast<int>(seconds * 30);
    std::vector<float> tone(1600 * 2);
    for (int i = 0; i < frames; ++i) {
      auto rgba = MovingFrame(360, 640, i);
      // The encoder may be behind for a moment: hand the frame over again, as a steady
      // source at 30 fps never outruns it.
      while (!recorder.CommitFrame(rgba.data(), 360, 640, true, i / 30.0)) usleep(2000);
      if (settings.channels > 0) {
        for (int s = 0; s < 1600; ++s) {
          float v = 0.3f * std::sin(2 * M_PI * 440 * (i * 1600 + s) / 48000.0);
          tone[s * 2] = tone[s * 2 + 1] = v;
        }
        recorder.CommitSamples(tone.data(), 1600, 2, i / 30.0);
      }
    }
    recorder.Dispose();
    recorder.Wait();
    EXPECT_EQ(recorder.stats().frames_encoded, frames);
    EXPECT_EQ(done, "not called") << "the callback waits for the main thread";
  }
  engine::MainThreadQueue::Drain();
  return done;
}

TEST(Mp4Recorder, WritesH264AtTheBitRateWithExactKeyFramesAndAacSound) {
  TempFolder dir;
  RecorderSettings s;
  s.width = 720;
  s.height = 1280;
  s.sample_rate = 48000;
  s.channels = 2;
  s.path = (dir.path / "clip.mp4").string();
  s.queue_frames = 64;
  ASSERT_EQ(Record(s, 7), s.path);

  auto info = Probe(s.path);
  ASSERT_TRUE(info.contains("streams")) << info.dump();
  ASSERT_EQ(info["streams"].size(), 2u);
  const auto& video = info["streams"][0];
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["width"], 720);
  EXPECT_EQ(video["height"], 1280);
  EXPECT_EQ(video["r_frame_rate"], "30/1");
  const double rate = std::stod(video["bit_rate"].get<std::string>());
  EXPECT_NEAR(rate, 5909760, 5909760 * 0.10);
  EXPECT_NEAR(std::stod(info["format"]["duration"].get<std::string>()), 7.0, 0.2);
  EXPECT_EQ(info["streams"][1]["codec_name"], "aac");
  EXPECT_EQ(info["streams"][1]["channels"], 2);

  std::vector<long long> keys;
  const auto frames = Probe(s.path, true);
  for (const auto& f : frames["frames"]) {
    if (f["key_frame"] == 1) keys.push_back(f["pts"].get<long long>());
  }
  // Stamps count in the stream's time base; a key frame every 3 s whatever the picture.
  ASSERT_EQ(keys.size(), 3u);
  const double tb = 1.0 / 15360;  // the MP4 muxer's time base for 30 fps
  const long long first = keys[0];
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_NEAR((keys[i] - first) * tb, 3.0 * i, 0.05);
  }
}

// Frames from a clock that missed some slots and sound with a hole in it and a stamp out by
// more than jitter: every slot of 30 fps gets a picture (a missed one repeats the picture
// before it), the key frames stay on the 3 s grid of the clock, the sound lies where its
// stamps say, and the track ends with the last picture although more sound came.
TEST(Mp4Recorder, KeyFramesAndSoundFollowTheClockThroughGapsAndTheSoundEndsWithThePicture) {
  TempFolder dir;
  RecorderSettings s;
  s.width = 160;
  s.height = 120;
  s.sample_rate = 48000;
  s.channels = 2;
  s.queue_frames = 256;
  s.path = (dir.path / "gaps.mp4").string();
  std::string done;
  {
    Mp4Recorder recorder(s, [&](std::string path) { done = path; });
    ASSERT_TRUE(recorder.ok());
    std::vector<float> tone(1600 * 2);
    for (int i = 0; i < 210; ++i) {  // 7 s
      // 3.0 s and 6.0 s among them, and some just before the end.
      const bool dropped = (i >= 88 && i <= 92) || i == 180 || (i >= 203 && i <= 208);
      if (!dropped) {
        auto rgba = MovingFrame(160, 120, i);
        while (!recorder.CommitFrame(rgba.data(), 160, 120, true, i / 30.0)) usleep(2000);
      }
    }
    for (int i = 0; i < 225; ++i) {     // 7.5 s of sound, one block of 1/30 s each
      if (i >= 30 && i < 45) continue;  // nothing heard from 1.0 s to 1.5 s
      for (int k = 0; k < 1600; ++k) {
        tone[k * 2] = tone[k * 2 + 1] = 0.3f * std::sin(2 * M_PI * 440 * (i * 1600 + k) / 48000.0);
      }
      // Block 60 comes 0.1 s late: it belongs at 2.1 s, not straight after block 59.
      const double at = i == 60 ? 2.1 : i / 30.0;
      if (i == 60 || i == 61 || i == 62) {
        if (i == 60) recorder.CommitSamples(tone.data(), 1600, 2, at);
        continue;
      }
      recorder.CommitSamples(tone.data(), 1600, 2, at);
    }
    recorder.Dispose();
    recorder.Wait();
    EXPECT_EQ(recorder.stats().frames_encoded, 198);
    EXPECT_EQ(recorder.stats().frames_repeated, 12);
  }
  engine::MainThreadQueue::Drain();
  ASSERT_EQ(done, s.path);

  std::vector<double> keys, stamps;
  const auto frames = Probe(s.path, true);
  for (const auto& f : frames["frames"]) {
    stamps.push_back(f["pts"].get<long long>() / 15360.0);
    if (f["key_frame"] == 1) keys.push_back(stamps.back());
  }
  ASSERT_EQ(stamps.size(), 210u) << "a picture for every slot";
  for (size_t i = 0; i < stamps.size(); ++i) EXPECT_NEAR(stamps[i], i / 30.0, 1e-3);
  // Each multiple of 3 s, although the frames drawn for 3.0 s and 6.0 s are missing.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_NEAR(keys[0], 0, 1e-3);
  EXPECT_NEAR(keys[1], 3.0, 1e-3);
  EXPECT_NEAR(keys[2], 6.0, 1e-3);

  auto info = Probe(s.path);
  ASSERT_EQ(info["streams"].size(), 2u);
  const double video = std::stod(info["streams"][0]["duration"].get<std::string>());
  const double audio = std::stod(info["streams"][1]["duration"].get<std::string>());
  EXPECT_NEAR(video, 7.0, 1e-3);
  EXPECT_NEAR(audio, video, 1 / 30.0) << "the sound track is as long as the picture";
  const std::vector<float> sound = DecodeSound(s.path);
  EXPECT_GT(Peak(sound, 0.1, 0.9), 0.2);
  EXPECT_LT(Peak(sound, 1.05, 1.45), 0.01) << "the hole is silence, not the next sound moved up";
  EXPECT_GT(Peak(sound, 1.55, 1.95), 0.2);
  EXPECT_LT(Peak(sound, 2.04, 2.09), 0.01) << "the late block is laid at its own time";
  EXPECT_GT(Peak(sound, 2.11, 2.13), 0.2);
  EXPECT_GT(Peak(sound, 6.5, 6.95), 0.2);
}

TEST(Mp4RecorderQueue, WithoutSoundAFullQueueDropsAndCountsFrames) {
  TempFolder dir;
  RecorderSettings s;
  s.width = 591;  // odd sizes are rounded down: 4:2:0 needs even ones
  s.height = 1280;
  s.queue_frames = 2;
  s.path = (dir.path / "burst.mp4").string();
  std::string done;
  {
    Mp4Recorder recorder(s, [&](std::string path) { done = path; });
    ASSERT_TRUE(recorder.ok());
    auto rgba = MovingFrame(720, 1280, 0);
    int accepted = 0;
    for (int i = 0; i < 60; ++i)
      accepted += recorder.CommitFrame(rgba.data(), 720, 1280, false, i / 30.0);
    recorder.Dispose();
    recorder.Wait();
    auto st = recorder.stats();
    EXPECT_GT(st.frames_dropped, 0);
    EXPECT_EQ(st.frames_dropped + accepted, 60);
    EXPECT_EQ(st.frames_encoded + st.frames_late, accepted);
  }
  engine::MainThreadQueue::Drain();
  ASSERT_EQ(done, s.path);
  auto info = Probe(s.path);
  ASSERT_EQ(info["streams"].size(), 1u);
  EXPECT_EQ(info["streams"][0]["width"], 590);
}

TEST(Mp4RecorderQueue, AFileThatCannotBeWrittenEndsWithAnEmptyPath) {
  RecorderSettings s;
  s.path = "/nonexistent-folder/x/clip.mp4";
  std::string done = "not called";
  Mp4Recorder recorder(s, [&](std::string path) { done = path; });
  EXPECT_FALSE(recorder.ok());
  EXPECT_FALSE(recorder.error().empty());
  std::vector<std::uint8_t> px(4 * 4 * 4, 0);
  EXPECT_FALSE(recorder.CommitFrame(px.data(), 4, 4, false, 0));
  recorder.Dispose();
  recorder.Wait();  // the recorder's own thread posts the ending
  engine::MainThreadQueue::Drain();
  EXPECT_EQ(done, "");
}

}  // namespace
