/*
 * Checks how sound names become clips, through the free LoadClip and through a ClipLibrary. The
 * fixture gives each test a temporary folder of its own, which the tests fill with small WAV files
 * built in memory, then load by a name relative to the resources folder and without the extension.
 * They cover conversion, refused names, damaged files, and how long a clip is shared and kept. The
 * packaged sounds are read from the source assets instead and do not use the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/ClipLibrary.h"
#include "engine/core/Log.h"

namespace engine::audio {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// test loads it.
void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Appends the low `bytes` bytes of the value, lowest first, as WAV fields need: 24000 is 0x5DC0,
// so four bytes give C0 5D 00 00.
void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 16-bit PCM WAV with every sample set to `value`.
std::string MonoWav(int rate, int frames, int16_t value) {
  std::string data;
  // Going through uint16_t keeps the two's complement bits of a negative sample.
  for (int i = 0; i < frames; ++i) PutLe(data, static_cast<uint16_t>(value), 2);
  std::string wav = "RIFF";
  // The RIFF size leaves out its own 8 leading bytes: the 44-byte header counts as 36. With 2400
  // frames the data is 4800 bytes and the field 4836.
  PutLe(wav, static_cast<uint32_t>(36 + data.size()), 4);
  wav += "WAVEfmt ";
  PutLe(wav, 16, 4);
  PutLe(wav, 1, 2);  // PCM
  PutLe(wav, 1, 2);  // mono
  PutLe(wav, static_cast<uint32_t>(rate), 4);
  // Bytes per second, then bytes per frame, then bits per sample. These must agree with each
  // other: one mono sample of 16 bits is 2 bytes.
  PutLe(wav, static_cast<uint32_t>(rate * 2), 4);
  PutLe(wav, 2, 2);
  PutLe(wav, 16, 2);
  wav += "data";
  PutLe(wav, static_cast<uint32_t>(data.size()), 4);
  return wav + data;
}

class ClipLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStderrLogging(false);
    // The test's name is part of the folder, so tests run at the same time in separate processes
    // do not delete each other's files.
    root_ = fs::temp_directory_path() /
            ("kiln_clips_" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left behind.
    fs::remove_all(root_);
    fs::create_directories(root_ / "resources");
  }
  void TearDown() override {
    fs::remove_all(root_);
    SetStderrLogging(true);
  }
  fs::path resources() const { return root_ / "resources"; }

  fs::path root_;
  ClipLibrary library_;
};

TEST(PackagedClips, EverySoundNameLoadsWithAPlausibleLength) {
  struct Case {
    const char* path;
    double min_seconds, max_seconds;
  };
  const Case cases[] = {
      {"Sound/shoot", 0.1, 0.6},
      {"Sound/goalkeeper_catch", 0.1, 0.6},
      {"Sound/whistle", 0.1, 0.6},
      {"Sound/crowd_goal", 0.1, 0.6},
      {"Sound/crowd_out", 0.1, 0.6},
      {"Sound/button1", 0.1, 0.6},
      {"Sound/button2", 0.1, 0.6},
      {"Sound/ball_hit_bar", 0.1, 0.6},
      {"Sound/ball_hit_goal_signal", 0.1, 0.6},
      {"Sound/ball_hit_goal_extra_signal", 0.1, 0.61},
      {"Sound/BG_crowd", 2.0, 4.0},
      {"Sound/BG_Football_Menu", 2.0, 4.0},
      {"Sound/BG_Football_Fast", 2.0, 4.0},
  };
  const fs::path root = fs::path(KILN_SOURCE_ASSETS) / "resources";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    AudioClipPtr clip = LoadClip(root, c.path);
    // A missing clip ends the whole test here, because the lines below use the pointer.
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), c.path);
    EXPECT_GE(clip->length(), c.min_seconds);
    EXPECT_LE(clip->length(), c.max_seconds);
    EXPECT_EQ(LoadClip(root, c.path), clip) << "loaded once and shared";
  }
}

TEST_F(ClipLibraryTest, ConvertsToFloatStereoAtTheMixerRate) {
  // 2400 frames at 24000 Hz last 0.1 s. The mixer's rate is twice that, so about 4800 frames come
  // out, and 16384 of 32768 is a level of 0.5.
  WriteFile(resources() / "Sound/tone.wav", MonoWav(24000, 2400, 16384));
  AudioClipPtr clip = library_.Load(resources(), "Sound/tone");
  ASSERT_NE(clip, nullptr);
  EXPECT_NEAR(clip->length(), 0.1, 0.002);
  EXPECT_NEAR(static_cast<double>(clip->frame_count()), 4800, 10);
  // Away from the edges, where resampling filters ramp, both channels carry the level.
  const float* middle = clip->samples() + 2400 * AudioClip::kChannels;
  // Samples are interleaved, so the two values are the two sides of frame 2400, halfway through
  // the clip.
  EXPECT_NEAR(middle[0], 0.5f, 0.01f);
  EXPECT_NEAR(middle[1], 0.5f, 0.01f);
}

TEST_F(ClipLibraryTest, RejectsNamesThatLeaveTheResources) {
  // A real clip just outside the root, so a name that escaped would load.
  WriteFile(root_ / "outside.wav", MonoWav(22050, 100, 1000));
  WriteFile(resources() / "Sound/ok.wav", MonoWav(22050, 100, 1000));
  // Appending an absolute path to a folder with fs::path drops the folder, so this name would
  // reach outside.wav if it were merely joined.
  const std::string outside = (root_ / "outside").string();
  // The last names point at ok.wav in a roundabout way. That file exists, so a null result comes
  // from the check on the name and not from a missing file.
  for (const std::string& name :
       {std::string("../outside"), std::string("Sound/../../outside"), outside, std::string(""),
        std::string("Sound//ok"), std::string("./Sound/ok"), std::string("Sound\\ok")}) {
    SCOPED_TRACE(name);
    // A new capture for each name, so a message about an earlier one cannot satisfy the check.
    LogCapture log;
    EXPECT_EQ(library_.Load(resources(), name), nullptr);
    EXPECT_TRUE(log.Contains("rejected clip name"));
  }
  EXPECT_NE(library_.Load(resources(), "Sound/ok"), nullptr);
}

TEST_F(ClipLibraryTest, BadFilesGiveNoClipAndOneLogLine) {
  const std::string valid = MonoWav(22050, 100, 1000);
  struct Case {
    const char* name;
    bool exists;
    std::string bytes;
  };
  // Each case fails at a different stage. The first 30 bytes of a WAV end inside the format chunk,
  // and the last case has a complete header but no frames.
  const Case cases[] = {
      {"missing", false, ""},
      {"garbage", true, "not a sound file at all, just some text"},
      {"empty", true, ""},
      {"truncated", true, valid.substr(0, 30)},
      {"no_samples", true, MonoWav(22050, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.exists) WriteFile(resources() / "Sound" / (std::string(c.name) + ".wav"), c.bytes);
    LogCapture log;
    EXPECT_EQ(library_.Load(resources(), std::string("Sound/") + c.name), nullptr);
    // Must stop the test when it fails, since the next check reads the first line.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(std::string(c.name) + ".wav"), std::string::npos)
        << log.lines()[0];
  }
}

TEST_F(ClipLibraryTest, AFailureIsNotRememberedAndUnusedClipsCanBeReleased) {
  LogCapture log;
  // The file does not exist yet. The same name must load once it is written, so the library may
  // not store the failure.
  EXPECT_EQ(library_.Load(resources(), "Sound/late"), nullptr);
  WriteFile(resources() / "Sound/late.wav", MonoWav(22050, 100, 1000));
  AudioClipPtr clip = library_.Load(resources(), "Sound/late");
  ASSERT_NE(clip, nullptr);

  // A weak pointer does not keep the clip alive, so it can show when the library has let go of its
  // own reference.
  std::weak_ptr<const AudioClip> watch = clip;
  library_.ReleaseUnused();
  EXPECT_EQ(library_.Load(resources(), "Sound/late"), clip) << "still in use: kept";
  clip.reset();
  library_.ReleaseUnused();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace engine::audio
