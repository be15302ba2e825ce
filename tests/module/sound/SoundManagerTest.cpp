/*
 * Checks how SoundManager creates, reuses, mutes and drops the audio sources for background themes
 * and effects. Each sound gets a child object of the manager, kept in a map by sound name; playing
 * it again reuses that object unless it has been destroyed. Changing a switch or playing a sound
 * makes the manager set the mute flags again and raise a static event, which the fixture records.
 * World steps drive pausing and deferred destruction, while playback runs on the mixer's own
 * clock, so a test that needs a sound to end has to wait for it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Mixer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "module/sound/SoundManager.h"
#include "module/sound/SoundTypes.h"
#include "tests/support/Eventually.h"

namespace kiln {
namespace {

using engine::GameObject;
using engine::audio::AudioSource;

// Passes null through, so a play call that returned nothing gives a null source and not a crash in
// the helper.
AudioSource* Source(GameObject* go) { return go ? go->GetComponent<AudioSource>() : nullptr; }
AudioSource* Source(const engine::Ref<GameObject>& go) { return Source(go.get()); }

using kiln::test::EventuallyTrue;

class SoundManagerTest : public ::testing::Test {
 protected:
  SoundManagerTest() {
    engine::SetStderrLogging(false);
    RegisterSoundTypes();
    manager_ = MakeManager();
    // Added after the manager is made, so rechecks raised during its creation are not recorded.
    // The event is static and reports for any manager, including a second one made by a test.
    recheck_token_ = SoundManager::EventRecheckAllSound().Add([this](bool bg, bool sfx) {
      rechecks_.push_back({bg, sfx});
    });
  }
  ~SoundManagerTest() override {
    // The handler holds this fixture's address and the event outlives the fixture. The members are
    // destroyed in reverse order, rechecks_ before world_, so a recheck raised while the world is
    // torn down would write to a dead vector if the handler were still there.
    SoundManager::EventRecheckAllSound().Remove(recheck_token_);
    engine::SetStderrLogging(true);
  }

  // The newest manager becomes the shared one, so calling this again in a test moves share() away
  // from manager_.
  SoundManager* MakeManager() {
    return world_.CreateGameObject("SoundManager")->AddComponent<SoundManager>();
  }
  void Step() { world_.Step(1.0 / 60); }

  engine::World world_;
  SoundManager* manager_ = nullptr;
  std::vector<std::pair<bool, bool>> rechecks_;  // (background on, effects on)
  int recheck_token_ = 0;
};

TEST_F(SoundManagerTest, CurrentThemeAgainReturnsNothingAndLeavesItPlaying) {
  GameObject* menu = manager_->playSoundBackGround(SOUND_NAME::BG_Menu);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->name, "BG_Menu");
  EXPECT_EQ(menu->transform().parent(), &manager_->transform());
  ASSERT_NE(Source(menu), nullptr);
  EXPECT_TRUE(Source(menu)->loop);
  EXPECT_TRUE(Source(menu)->isPlaying());
  const size_t rechecks = rechecks_.size();

  // Null here means that the theme is already the current one, not that playing it failed. A
  // caller that needs the object must keep the pointer from the first call.
  EXPECT_EQ(manager_->playSoundBackGround(SOUND_NAME::BG_Menu), nullptr);
  EXPECT_EQ(rechecks_.size(), rechecks);  // nothing else happened
  EXPECT_TRUE(Source(menu)->isPlaying());
  EXPECT_EQ(manager_->transform().children().size(), 1u);
}

TEST_F(SoundManagerTest, SwitchingThemesStopsThePreviousAndKeepsItsSource) {
  GameObject* menu = manager_->playSoundBackGround(SOUND_NAME::BG_Menu);
  GameObject* fast = manager_->playSoundBackGround(SOUND_NAME::BG_Menu1);
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(manager_->currentThemeSound, SOUND_NAME::BG_Menu1);
  EXPECT_FALSE(Source(menu)->isPlaying());
  EXPECT_TRUE(Source(fast)->isPlaying());
  EXPECT_EQ(manager_->soundBG.size(), 2u);

  // Back to the first theme: its own source starts again, the other stops.
  Source(menu)->SetVolume(0.25f);
  // The volume was set to 0.25 just before, so the 1 read below shows that starting a theme resets
  // its volume, even on a reused source.
  EXPECT_EQ(manager_->playSoundBackGround(SOUND_NAME::BG_Menu), menu);
  EXPECT_TRUE(Source(menu)->isPlaying());
  EXPECT_FLOAT_EQ(Source(menu)->volume, 1);
  EXPECT_FALSE(Source(fast)->isPlaying());
  EXPECT_EQ(manager_->transform().children().size(), 2u);
}

TEST_F(SoundManagerTest, EffectPlayedAgainRestartsOnTheSameSource) {
  GameObject* first = manager_->playSoundSFX(SOUND_NAME::Whistle);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(Source(first)->loop);
  EXPECT_EQ(manager_->playSoundSFX(SOUND_NAME::Whistle), first);  // while it still plays
  EXPECT_TRUE(Source(first)->isPlaying());

  // And once the one-shot has played out on the mixer's own clock.
  ASSERT_TRUE(EventuallyTrue([&] { return !Source(first)->isPlaying(); }));
  EXPECT_EQ(manager_->playSoundSFX(SOUND_NAME::Whistle), first);
  EXPECT_TRUE(Source(first)->isPlaying());
  EXPECT_EQ(manager_->soundSFX.size(), 1u);
  EXPECT_EQ(manager_->transform().children().size(), 1u);
  EXPECT_EQ(rechecks_.size(), 3u);  // every play re-checks
}

// One setting of the two switches and the mute flags it must give. In all four rows both flags are
// the opposite of sfx; the music switch changes what the event reports, but not what is heard.
struct SwitchCase {
  bool sfx;
  bool bg;
  bool music_muted;  // the effects switch has the last word over the music
  bool effects_muted;
};

TEST_F(SoundManagerTest, RecheckMutesBySwitchesInOrder) {
  GameObject* music = manager_->playSoundBackGround(SOUND_NAME::BG_Crowd);
  GameObject* effect = manager_->playSoundSFX(SOUND_NAME::Button1);
  const SwitchCase cases[] = {
      {true, true, false, false},
      {false, true, true, true},
      {true, false, false, false},  // music stays audible though the switch is off
      {false, false, true, true},
  };
  // The rows run on the same manager, so each starts from the switches the row before left behind.
  // From the first to the second row bg stays true, and its setter must still raise a recheck to
  // make the count of two.
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE("sfx " + std::to_string(c.sfx) + " bg " + std::to_string(c.bg));
    rechecks_.clear();
    manager_->SetIsSFXOn(c.sfx);
    manager_->SetIsBGMusicOn(c.bg);
    EXPECT_EQ(manager_->IsSFXOn(), c.sfx);
    EXPECT_EQ(manager_->IsBGMusicOn(), c.bg);
    ASSERT_EQ(rechecks_.size(), 2u);
    // The pair is (background, effects), the reverse of the order in the case. The last event
    // comes from the music setter, when both new values are in place.
    EXPECT_EQ(rechecks_.back(), std::make_pair(c.bg, c.sfx));
    EXPECT_EQ(Source(music)->mute, c.music_muted);
    EXPECT_EQ(Source(effect)->mute, c.effects_muted);
  }
}

TEST_F(SoundManagerTest, PauseSilencesAndResumeRestores) {
  GameObject* music = manager_->playSoundBackGround(SOUND_NAME::BG_Menu);
  Step();  // the switches are saved before the first frame
  // Music goes off and effects stay on, so the two switches differ and a restore that mixed them
  // up or turned both on would show.
  manager_->SetIsBGMusicOn(false);

  world_.SetPaused(true);
  EXPECT_FALSE(manager_->isSFXOn);
  EXPECT_FALSE(manager_->isBGMusicOn);
  EXPECT_TRUE(Source(music)->mute);
  world_.SetPaused(false);
  EXPECT_TRUE(manager_->isSFXOn);
  EXPECT_FALSE(manager_->isBGMusicOn);  // as it was before the pause
  // Audible with its own switch off, by the rule in the recheck table: the effects switch is on
  // again and decides for the music too.
  EXPECT_FALSE(Source(music)->mute);
}

TEST_F(SoundManagerTest, SecondPauseWithoutResumeLeavesSoundOff) {
  GameObject* music = manager_->playSoundBackGround(SOUND_NAME::BG_Menu);
  Step();
  // A temporary switch-off, then the app is paused: the pause saves the switches as off.
  manager_->turnOffSoundTemporary();
  world_.SetPaused(true);
  world_.SetPaused(false);
  EXPECT_FALSE(manager_->isSFXOn);
  EXPECT_FALSE(manager_->isBGMusicOn);
  EXPECT_TRUE(Source(music)->mute);

  // The same when the platform reports one pause twice.
  manager_->SetIsSFXOn(true);
  manager_->SetIsBGMusicOn(true);
  world_.SetPaused(true);
  // Called directly to deliver a second pause with no resume between. The first one saved both
  // switches as on and turned them off; this one saves them as off, and that is what the resume
  // restores.
  manager_->OnApplicationPause(true);
  world_.SetPaused(false);
  EXPECT_FALSE(manager_->isSFXOn);
  EXPECT_FALSE(manager_->isBGMusicOn);
  EXPECT_TRUE(Source(music)->mute);
}

TEST_F(SoundManagerTest, DestroyedSourcesAreDroppedAndReplaced) {
  engine::Ref<GameObject> effect = manager_->playSoundSFX(SOUND_NAME::Whistle);
  engine::Ref<GameObject> crowd = manager_->playSoundBackGround(SOUND_NAME::BG_Crowd);
  engine::Ref<GameObject> menu = manager_->playSoundBackGround(SOUND_NAME::BG_Menu);
  // Destroy takes effect at the end of the frame, so until the Step below the three objects still
  // exist but are on their way out.
  world_.Destroy(effect.get());
  world_.Destroy(crowd.get());
  world_.Destroy(menu.get());  // the current theme

  // Still this frame: the objects are going and are not reused.
  engine::Ref<GameObject> effect2 = manager_->playSoundSFX(SOUND_NAME::Whistle);
  ASSERT_TRUE(effect2);
  EXPECT_NE(effect2.id(), effect.id());
  EXPECT_TRUE(Source(effect2)->isPlaying());

  Step();
  // The Ref is false once its object has gone, yet it keeps its id, which lets the lines below
  // prove that the replacement is a different object.
  ASSERT_FALSE(crowd);
  // BG_Menu is still recorded as the current theme, so this counts as a switch. The manager tries
  // to stop the old theme, finds its object gone and drops the entry.
  engine::Ref<GameObject> crowd2 = manager_->playSoundBackGround(SOUND_NAME::BG_Crowd);
  ASSERT_TRUE(crowd2);
  EXPECT_NE(crowd2.id(), crowd.id());
  EXPECT_TRUE(Source(crowd2)->isPlaying());
  // Stopping the destroyed previous theme dropped its entry.
  EXPECT_EQ(manager_->soundBG.count(SOUND_NAME::BG_Menu), 0u);
  EXPECT_EQ(manager_->soundBG.at(SOUND_NAME::BG_Crowd), crowd2);
  EXPECT_EQ(manager_->soundSFX.at(SOUND_NAME::Whistle), effect2);
}

TEST_F(SoundManagerTest, SoundWithoutAClipGetsASilentSource) {
  // A sound with no clip still gets a named object and a source, so callers can use the result
  // without a special case.
  GameObject* net = manager_->playSoundSFX(SOUND_NAME::Ball_Hit_Net);
  ASSERT_NE(Source(net), nullptr);
  EXPECT_EQ(net->name, "Ball_Hit_Net");
  EXPECT_EQ(Source(net)->clip(), nullptr);
  EXPECT_FALSE(Source(net)->isPlaying());

  GameObject* crowd1 = manager_->playSoundBackGround(SOUND_NAME::BG_Crowd1);
  ASSERT_NE(Source(crowd1), nullptr);
  EXPECT_EQ(Source(crowd1)->clip(), nullptr);
  EXPECT_EQ(manager_->currentThemeSound, SOUND_NAME::BG_Crowd1);
  // A silent theme still counts as current.
  EXPECT_EQ(manager_->playSoundBackGround(SOUND_NAME::BG_Crowd1), nullptr);
}

TEST_F(SoundManagerTest, GetSoundFindsEveryPackagedClip) {
  // Each name with its resource path, without the extension. A row with no path expects a null
  // clip. The casts at the end are numbers that no row names, and they must be handled the same
  // way.
  const std::pair<SOUND_NAME, const char*> table[] = {
      {SOUND_NAME::Shoot, "Sound/shoot"},
      {SOUND_NAME::GoalKeeper_Catch, "Sound/goalkeeper_catch"},
      {SOUND_NAME::Whistle, "Sound/whistle"},
      {SOUND_NAME::Crowd_Goal, "Sound/crowd_goal"},
      {SOUND_NAME::Crowd_Out, "Sound/crowd_out"},
      {SOUND_NAME::Button1, "Sound/button1"},
      {SOUND_NAME::Button2, "Sound/button2"},
      {SOUND_NAME::Ball_Hit_Bar, "Sound/ball_hit_bar"},
      {SOUND_NAME::Ball_Hit_Net, ""},
      {SOUND_NAME::Ball_Hit_Player_Wall, ""},
      {SOUND_NAME::Ball_Hit_Goal, "Sound/ball_hit_goal_signal"},
      {SOUND_NAME::Ball_Hit_Goal_Extra, "Sound/ball_hit_goal_extra_signal"},
      {SOUND_NAME::BG_Crowd, "Sound/BG_crowd"},
      {SOUND_NAME::BG_Crowd1, ""},
      {SOUND_NAME::BG_Menu, "Sound/BG_Football_Menu"},
      {SOUND_NAME::BG_Menu1, "Sound/BG_Football_Fast"},
      {SOUND_NAME::None, ""},
      {static_cast<SOUND_NAME>(-1), ""},
      {static_cast<SOUND_NAME>(17), ""},
      {static_cast<SOUND_NAME>(1000), ""},
  };
  engine::LogCapture log;
  for (const auto& [type, path] : table) {
    SCOPED_TRACE(SoundNameText(type));
    EXPECT_EQ(SoundManager::SoundPath(type), path);
    auto clip = SoundManager::getSound(type);
    if (*path == '\0') {
      EXPECT_EQ(clip, nullptr);
      continue;
    }
    ASSERT_NE(clip, nullptr);
    EXPECT_GT(clip->frame_count(), 0);
    // For SOUND_NAME::Shoot this looks for Sound/shoot.wav below the resources root, so a clip
    // that is missing from the package fails here by name.
    EXPECT_TRUE(std::filesystem::is_regular_file(engine::Resources::ResourcesRoot() /
                                                 (std::string(path) + ".wav")));
  }
  // Asking for a sound without a clip must not log anything either. The message after the check is
  // evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(SoundManagerTest, ShareIsTheLastManagerAndButtonClicksPlayThroughIt) {
  EXPECT_EQ(SoundManager::share(), manager_);
  SoundManager* second = MakeManager();
  EXPECT_EQ(SoundManager::share(), second);

  // The click is played by whatever share() returns, not by the manager that received the call, so
  // the entry appears in second.
  manager_->onClick_Button();  // whichever manager the button names
  EXPECT_EQ(manager_->soundSFX.count(SOUND_NAME::Button1), 0u);
  ASSERT_EQ(second->soundSFX.count(SOUND_NAME::Button1), 1u);
  AudioSource* click = Source(second->soundSFX.at(SOUND_NAME::Button1));
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->clip(), SoundManager::getSound(SOUND_NAME::Button1));

  world_.DestroyImmediate(second->gameObject());
  // Destroying the shared manager leaves share() null; it does not fall back to the older manager,
  // which is still alive.
  EXPECT_EQ(SoundManager::share(), nullptr);
  manager_->onClick_Button();  // no manager to play through: nothing happens
  EXPECT_EQ(manager_->soundSFX.count(SOUND_NAME::Button1), 0u);
}

TEST_F(SoundManagerTest, ClearAllForgetsSourcesThatThenGoWithTheManager) {
  GameObject* music = manager_->playSoundBackGround(SOUND_NAME::BG_Menu);
  // Empties the maps without stopping or destroying anything. The objects stay children of the
  // manager and go on playing, but the manager can no longer reuse them.
  manager_->clearAll();
  EXPECT_TRUE(manager_->soundBG.empty());
  EXPECT_TRUE(Source(music)->isPlaying());
  EXPECT_EQ(manager_->transform().children().size(), 1u);

  // A looping theme must not outlive the manager's object on the process mixer.
  auto& mixer = engine::audio::Mixer::Instance();
  // The mixer is shared by the whole process, so the test compares with the count just before and
  // does not expect zero.
  const int playing = mixer.playing_voices();
  world_.DestroyImmediate(manager_->gameObject());
  EXPECT_EQ(mixer.playing_voices(), playing - 1);
}

}  // namespace
}  // namespace kiln
