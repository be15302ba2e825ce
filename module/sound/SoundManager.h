#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Notification.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace kiln {

enum class SOUND_NAME : std::int32_t {
  Shoot = 0,
  GoalKeeper_Catch = 1,
  Whistle = 2,
  Crowd_Goal = 3,
  Crowd_Out = 4,
  Button1 = 5,
  Button2 = 6,
  Ball_Hit_Bar = 7,
  Ball_Hit_Net = 8,
  Ball_Hit_Player_Wall = 9,
  Ball_Hit_Goal = 10,
  Ball_Hit_Goal_Extra = 11,
  BG_Crowd = 12,
  BG_Crowd1 = 13,
  BG_Menu = 14,
  BG_Menu1 = 15,
  None = 16,
};

// "BG_Menu" for SOUND_NAME::BG_Menu; the number for a value outside the list.
std::string SoundNameText(SOUND_NAME type);

// The one place that plays sounds: looping background themes (one at a time) and one-shot
// effects, each sound name with one source created on first use, under two switches.
class SoundManager : public engine::Component {
 public:
  static SoundManager* share() { return share_.get(); }
  // Raised at every re-check with (background on, effects on). Never empty: it holds one
  // handler that does nothing from the start.
  static engine::Notification<bool, bool>& EventRecheckAllSound();

  std::map<SOUND_NAME, engine::Ref<engine::GameObject>> soundBG;
  std::map<SOUND_NAME, engine::Ref<engine::GameObject>> soundSFX;
  SOUND_NAME currentThemeSound = SOUND_NAME::None;
  bool isSFXOn = true;
  bool isBGMusicOn = true;
  bool _backUpStateSFX = true;
  bool _backUpStateBG = true;

  bool IsSFXOn() const { return isSFXOn; }
  void SetIsSFXOn(bool on);
  bool IsBGMusicOn() const { return isBGMusicOn; }
  void SetIsBGMusicOn(bool on);

  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;

  engine::GameObject* playSoundBackGround(SOUND_NAME type);
  engine::GameObject* playSoundSFX(SOUND_NAME type);
  static engine::audio::AudioClipPtr getSound(SOUND_NAME type);
  // The resource path of a sound name's clip; empty when it has none.
  static std::string SoundPath(SOUND_NAME type);

  void recheckAllSound();
  void muteAllBGMusic();
  void unMuteAllCurrentBGMusic();
  void muteAllSFXMusic();
  void unMuteAllCurrentSFX();
  void turnOffSoundTemporary();
  void recoverSoundState();
  void clearAll();
  void onClick_Button();

  static void Declare(engine::Declaration<SoundManager>& d) {
    d.Field("isSFXOn", &SoundManager::isSFXOn).Field("isBGMusicOn", &SoundManager::isBGMusicOn);
    d.Operation("onClick_Button", &SoundManager::onClick_Button)
        .Operation("turnOffSoundTemporary", &SoundManager::turnOffSoundTemporary)
        .Operation("recoverSoundState", &SoundManager::recoverSoundState)
        .Operation("clearAll", &SoundManager::clearAll);
  }

 private:
  using Table = std::map<SOUND_NAME, engine::Ref<engine::GameObject>>;
  // The live entry's object, dropping an entry whose object is gone.
  static engine::GameObject* Lookup(Table& table, SOUND_NAME type);
  engine::GameObject* CreateSource(Table& table, SOUND_NAME type, bool loop);
  static void SetMuteAll(Table& table, bool mute);

  static engine::Ref<SoundManager> share_;
};

}  // namespace kiln
