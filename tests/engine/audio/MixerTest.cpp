/*
 * Checks the mixer's voices, from Play through volume, mute, loop, pause and restart to their end.
 * The fixture uses manual output: a test pulls the sound itself through Render, so positions can
 * be checked to the exact frame. The clock and device tests let the mixer run on its own and poll
 * until a voice has ended. The test clips are made so that the output explains itself: a ramp's
 * value tells the play position, and a constant level shows which voices were added at what
 * volume.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"
#include "tests/support/Eventually.h"

namespace engine::audio {
namespace {

constexpr int kCh = AudioClip::kChannels;

// Frame i holds i / 1000 on both channels, so a mixed value tells the play position.
AudioClipPtr Ramp(int frames) {
  std::vector<float> samples;
  for (int i = 0; i < frames; ++i) samples.insert(samples.end(), kCh, i / 1000.0f);
  return AudioClip::FromSamples("ramp", std::move(samples));
}

AudioClipPtr Level(int frames, float level) {
  return AudioClip::FromSamples("level", std::vector<float>(frames * kCh, level));
}

// Plays on from where the last call stopped. Frame f of channel c is at f * kCh + c in the result.
std::vector<float> Render(Mixer& mixer, int frames) {
  std::vector<float> out(frames * kCh, -7.0f);  // anything not written shows up
  mixer.RenderForTest(out.data(), frames);
  return out;
}

using kiln::test::EventuallyTrue;

// Turns log output to stderr off during each test and on again afterwards, so expected warnings do
// not clutter the results.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetStderrLogging(false); }
  void TearDown() override { SetStderrLogging(true); }
  Mixer mixer_{Mixer::Output::kManual};
};

TEST_F(MixerTest, SumsVoicesWithTheirVolumesMutesAndClamps) {
  const VoiceId a = mixer_.Play(Level(100, 0.4f), false, 0.5f);
  const VoiceId b = mixer_.Play(Level(100, 0.2f), false, 1.0f);
  const VoiceId muted = mixer_.Play(Level(100, 0.9f), false, 1.0f, true);
  ASSERT_TRUE(a && b && muted);
  // 0.4 * 0.5 + 0.2 * 1 = 0.4; the muted voice adds nothing. Index 3 is the second side of frame
  // 1.
  EXPECT_FLOAT_EQ(Render(mixer_, 10)[3], 0.4f);

  mixer_.SetMute(muted, false);
  mixer_.SetVolume(a, 0.0f);
  EXPECT_FLOAT_EQ(Render(mixer_, 10)[3], 1.0f) << "0.2 + 0.9 clamps to full scale";

  mixer_.SetMute(muted, true);
  mixer_.SetVolume(b, 5.0f);  // volumes stop at 1
  // Had the volume of 5 been used, 0.2 * 5 would give 1.0.
  EXPECT_FLOAT_EQ(Render(mixer_, 10)[3], 0.2f);
  EXPECT_TRUE(mixer_.IsPlaying(muted)) << "a muted voice goes on playing, unheard";
}

TEST_F(MixerTest, AOneShotEndsWhereItsClipEndsAndALoopGoesOn) {
  const VoiceId once = mixer_.Play(Ramp(100), false);
  std::vector<float> out = Render(mixer_, 60);
  EXPECT_TRUE(mixer_.IsPlaying(once));
  out = Render(mixer_, 60);
  // The first call played frames 0 to 59, so this buffer starts at frame 60: index 39 is frame 99
  // and index 40 lies past the end.
  EXPECT_FLOAT_EQ(out[39 * kCh], 0.099f) << "last frame of the clip";
  EXPECT_FLOAT_EQ(out[40 * kCh], 0.0f) << "silence after it";
  EXPECT_FALSE(mixer_.IsPlaying(once));

  // Ending exactly at the end of a buffer counts as ended too.
  const VoiceId exact = mixer_.Play(Ramp(50), false);
  Render(mixer_, 50);
  EXPECT_FALSE(mixer_.IsPlaying(exact));

  const VoiceId loop = mixer_.Play(Ramp(100), true);
  out = Render(mixer_, 250);
  EXPECT_TRUE(mixer_.IsPlaying(loop));
  EXPECT_FLOAT_EQ(out[99 * kCh], 0.099f);
  EXPECT_FLOAT_EQ(out[100 * kCh], 0.0f) << "wrapped to the start";
  // 250 frames are two full passes of 100 and half of a third, so the last one heard is frame 49.
  EXPECT_FLOAT_EQ(out[249 * kCh], 0.049f);

  // Turning looping off lets the current pass finish, then the voice ends.
  mixer_.SetLoop(loop, false);
  // The loop stands at frame 50, so 60 more frames carry it past the end.
  Render(mixer_, 60);
  EXPECT_FALSE(mixer_.IsPlaying(loop));
}

// A mono clip (a microphone's, written as stereo) is heard on both sides, frame for frame,
// across the pieces it is widened in and across its loop.
TEST_F(MixerTest, AMonoClipIsWrittenAsTheMeanOfBothSidesAndPlaysOnBoth) {
  const AudioClipPtr clip = AudioClip::FromMonoSamples("mic", std::vector<float>(300));
  ASSERT_EQ(clip->frame_count(), 300);
  std::vector<float> stereo;
  for (int i = 0; i < 300; ++i) {
    // The sides differ by as much either way: their mean is i / 1000.
    stereo.push_back(i / 1000.0f + 0.25f);
    stereo.push_back(i / 1000.0f - 0.25f);
  }
  // Written from frame 100 on, wrapping at the clip's end.
  mixer_.WriteClip(clip, 100, stereo.data() + 100 * kCh, 200);
  // The first write filled frames 100 to 299. Position 300 is the clip's length, so it wraps to
  // frame 0 and this one fills 0 to 99.
  mixer_.WriteClip(clip, 300, stereo.data(), 100);
  ASSERT_TRUE(mixer_.Play(clip, true));
  // 700 frames cross the loop point twice, at 300 and 600.
  const std::vector<float> out = Render(mixer_, 700);
  for (int f = 0; f < 700; ++f) {
    for (int c = 0; c < kCh; ++c) {
      ASSERT_NEAR(out[f * kCh + c], (f % 300) / 1000.0f, 1e-6) << "frame " << f << " side " << c;
    }
  }
}

TEST_F(MixerTest, RestartPlaysFromTheBeginningUntilTheVoiceIsStopped) {
  const VoiceId id = mixer_.Play(Ramp(100), false);
  Render(mixer_, 30);
  ASSERT_TRUE(mixer_.Restart(id));
  // Frame 30 would come next without the restart. Two renders of one frame show that playing both
  // rewinds and moves on.
  EXPECT_FLOAT_EQ(Render(mixer_, 1)[0], 0.0f);
  EXPECT_FLOAT_EQ(Render(mixer_, 1)[0], 0.001f);

  Render(mixer_, 200);
  ASSERT_FALSE(mixer_.IsPlaying(id));
  EXPECT_TRUE(mixer_.Restart(id)) << "a voice that ended on its own can play again";
  EXPECT_TRUE(mixer_.IsPlaying(id));

  mixer_.Stop(id);
  EXPECT_FALSE(mixer_.IsPlaying(id));
  // Unlike reaching the end, Stop gives the voice up for good, so its id can no longer be
  // restarted.
  EXPECT_FALSE(mixer_.Restart(id));
  EXPECT_FLOAT_EQ(Render(mixer_, 1)[0], 0.0f);
}

TEST_F(MixerTest, AStaleIdNeverSteersTheVoiceThatTookItsSlot) {
  std::vector<VoiceId> ids;
  // Takes every slot, so that the next Play has none and later voices must reuse one of these.
  for (int i = 0; i < Mixer::kMaxVoices; ++i) ids.push_back(mixer_.Play(Level(100, 0.01f), true));
  {
    LogCapture log;
    EXPECT_FALSE(mixer_.Play(Level(100, 0.5f), true)) << "every voice is busy";
    EXPECT_TRUE(log.Contains("voices are busy"));
  }
  mixer_.StopAll();
  EXPECT_EQ(mixer_.playing_voices(), 0);

  const VoiceId fresh = mixer_.Play(Level(100, 0.5f), true);
  // The fresh voice sits in a slot one of these ids once named. Its own id must differ from all of
  // them, and calls with an old id must change neither its volume nor its playing.
  for (VoiceId old : ids) {
    EXPECT_FALSE(old == fresh);
    mixer_.SetVolume(old, 0.0f);
    mixer_.Stop(old);
  }
  EXPECT_TRUE(mixer_.IsPlaying(fresh));
  EXPECT_FLOAT_EQ(Render(mixer_, 1)[0], 0.5f);
}

TEST_F(MixerTest, PausingSilencesAndHoldsEveryVoice) {
  const VoiceId id = mixer_.Play(Ramp(100), false);
  Render(mixer_, 10);
  mixer_.SetPaused(true);
  // Five times the clip's length: a voice that was only silenced would have run out by now.
  const std::vector<float> out = Render(mixer_, 500);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_TRUE(mixer_.IsPlaying(id));
  mixer_.SetPaused(false);
  // Frames 0 to 9 were heard before the pause, so frame 10 comes next.
  EXPECT_FLOAT_EQ(Render(mixer_, 1)[0], 0.010f) << "resumes where it was";
}

TEST_F(MixerTest, NothingToPlayGivesTheNullId) {
  EXPECT_FALSE(mixer_.Play(nullptr, true));
  EXPECT_FALSE(mixer_.IsPlaying(VoiceId{}));
  const VoiceId empty = mixer_.Play(AudioClip::FromSamples("empty", {}), true);
  EXPECT_FALSE(mixer_.IsPlaying(empty)) << "an empty clip ends at once, even looping";
  // The buffer is filled with -7 beforehand, so 0 means the mixer wrote silence even with no voice
  // to play.
  EXPECT_FLOAT_EQ(Render(mixer_, 4)[0], 0.0f);
}

TEST(MixerClock, WithoutADeviceVoicesStillEndOnTime) {
  SetStderrLogging(false);
  Mixer mixer(Mixer::Output::kSilent);
  EXPECT_EQ(mixer.driver(), "silent");
  const VoiceId once = mixer.Play(Level(AudioClip::kSampleRate / 50, 0.5f), false);  // 20 ms
  const VoiceId loop = mixer.Play(Level(AudioClip::kSampleRate / 50, 0.5f), true);
  EXPECT_TRUE(EventuallyTrue([&] { return !mixer.IsPlaying(once); }));
  // The loop shows that the other voice ended because of its clip's length and not because playing
  // stopped altogether.
  EXPECT_TRUE(mixer.IsPlaying(loop));
  SetStderrLogging(true);
}

TEST(MixerDevice, TheDummyDriverRunsTheCallback) {
  SetStderrLogging(false);
  // Ends a shared mixer that an earlier test may have left, so Instance starts a new one here.
  Mixer::Shutdown();
  Mixer& mixer = Mixer::Instance();
  EXPECT_EQ(&mixer, &Mixer::Instance());
  EXPECT_EQ(mixer.driver(), "dummy");
  const VoiceId once = mixer.Play(Level(AudioClip::kSampleRate / 50, 0.5f), false);
  const VoiceId loop = mixer.Play(Level(AudioClip::kSampleRate / 50, 0.5f), true);
  EXPECT_TRUE(EventuallyTrue([&] { return !mixer.IsPlaying(once); }));
  EXPECT_TRUE(mixer.IsPlaying(loop));
  Mixer::Shutdown();
  SetStderrLogging(true);
}

TEST(MixerDevice, AnUnusableDriverFallsBackToTheDummyOne) {
  SetStderrLogging(false);
  // setenv may invalidate the pointer getenv returned, so the text is copied first. Afterwards the
  // pointer is only compared with null, which tells an unset variable from an empty one.
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = before != nullptr ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    // The block destroys the mixer before the variable is restored.
    LogCapture log;
    Mixer mixer(Mixer::Output::kDevice);
    EXPECT_EQ(mixer.driver(), "dummy");
    EXPECT_TRUE(log.Contains("trying the dummy driver"));
  }
  if (before != nullptr) {
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  SetStderrLogging(true);
}

}  // namespace
}  // namespace engine::audio
