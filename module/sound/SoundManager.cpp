/*
 * Plays sounds through child objects, one audio source per sound in each of two tables, background
 * music and effects. A play request reuses the table's object or creates one, and then
 * recheckAllSound applies the two on/off switches as mutes to the sources in both tables. A pause
 * backs the switches up and turns them off, and a resume puts them back.
 */
#include "module/sound/SoundManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"

namespace kiln {

using engine::GameObject;
using engine::audio::AudioSource;

engine::Ref<SoundManager> SoundManager::share_;

namespace {
// The name becomes the name of the sound's object; an empty path means that the sound has no clip.
struct SoundInfo {
  const char* name;
  const char* path;
};
// Indexed by the SOUND_NAME value.
constexpr SoundInfo kSounds[] = {
    {"Shoot", "Sound/shoot"},
    {"GoalKeeper_Catch", "Sound/goalkeeper_catch"},
    {"Whistle", "Sound/whistle"},
    {"Crowd_Goal", "Sound/crowd_goal"},
    {"Crowd_Out", "Sound/crowd_out"},
    {"Button1", "Sound/button1"},
    {"Button2", "Sound/button2"},
    {"Ball_Hit_Bar", "Sound/ball_hit_bar"},
    {"Ball_Hit_Net", ""},
    {"Ball_Hit_Player_Wall", ""},
    {"Ball_Hit_Goal", "Sound/ball_hit_goal_signal"},
    {"Ball_Hit_Goal_Extra", "Sound/ball_hit_goal_extra_signal"},
    {"BG_Crowd", "Sound/BG_crowd"},
    {"BG_Crowd1", ""},
    {"BG_Menu", "Sound/BG_Football_Menu"},
    {"BG_Menu1", "Sound/BG_Football_Fast"},
    {"None", ""},
};
// Counts the None row too, so SoundNameText gives "None" for it; a value outside the table, such
// as 42, becomes the text "42".
constexpr int kSoundCount = sizeof(kSounds) / sizeof(kSounds[0]);
}  // namespace

std::string SoundNameText(SOUND_NAME type) {
  int i = static_cast<int>(type);
  return i >= 0 && i < kSoundCount ? kSounds[i].name : std::to_string(i);
}

engine::Notification<bool, bool>& SoundManager::EventRecheckAllSound() {
  static engine::Notification<bool, bool> n = [] {
    engine::Notification<bool, bool> init;
    // Gives the notification a listener that does nothing, so it has one before others are added.
    init.Add([](bool, bool) {});
    return init;
  }();
  return n;
}

// The latest manager to wake becomes the shared one, replacing an earlier one.
void SoundManager::Awake() {
  share_ = this;
  soundBG.clear();
  soundSFX.clear();
  currentThemeSound = SOUND_NAME::None;
  _backUpStateSFX = true;
  _backUpStateBG = true;
}

void SoundManager::Start() {
  // Replaces the true values from Awake, so a resume with no earlier pause restores the switches
  // as they were at Start.
  _backUpStateSFX = isSFXOn;
  _backUpStateBG = isBGMusicOn;
}

void SoundManager::OnApplicationPause(bool paused) {
  if (paused) {
    turnOffSoundTemporary();
  } else {
    recoverSoundState();
  }
}

void SoundManager::SetIsSFXOn(bool on) {
  isSFXOn = on;
  recheckAllSound();
}

void SoundManager::SetIsBGMusicOn(bool on) {
  isBGMusicOn = on;
  recheckAllSound();
}

std::string SoundManager::SoundPath(SOUND_NAME type) {
  int i = static_cast<int>(type);
  // Only 0..15 name clips; None and anything outside give no clip.
  return i >= 0 && i < static_cast<int>(SOUND_NAME::None) ? kSounds[i].path : "";
}

engine::audio::AudioClipPtr SoundManager::getSound(SOUND_NAME type) {
  std::string path = SoundPath(type);
  if (path.empty()) return nullptr;
  return engine::audio::LoadClip(engine::Resources::ResourcesRoot(), path);
}

GameObject* SoundManager::Lookup(Table& table, SOUND_NAME type) {
  auto it = table.find(type);
  if (it == table.end()) return nullptr;
  GameObject* go = it->second.get();
  // An object on its way out counts as absent, and its entry is dropped so that the play methods
  // create a fresh one.
  if (!go || go->destroying()) {
    table.erase(it);
    return nullptr;
  }
  return go;
}

GameObject* SoundManager::CreateSource(Table& table, SOUND_NAME type, bool loop) {
  GameObject* go = engine::World::Current().CreateGameObject(SoundNameText(type), &transform());
  auto* source = go->AddComponent<AudioSource>();
  table[type] = go;
  // A sound without a path gets a null clip here, yet it still has an object and a table entry.
  // Muting is left to the caller's recheckAllSound, which must run after the entry is stored.
  source->SetClip(getSound(type));
  source->loop = loop;
  source->spatialBlend = 0;
  source->volume = 1;
  source->Play();
  return go;
}

GameObject* SoundManager::playSoundBackGround(SOUND_NAME type) {
  // Null here means the theme is already current, not that playing failed.
  if (type == currentThemeSound) return nullptr;
  GameObject* go = Lookup(soundBG, type);
  if (go) {
    if (auto* source = go->GetComponent<AudioSource>()) {
      source->Play();
      source->SetVolume(1);
    }
  } else {
    // None gets no special treatment: requested while a theme is current, it makes a source with
    // no clip, and the old theme is stopped below.
    go = CreateSource(soundBG, type, true);
  }
  if (currentThemeSound != SOUND_NAME::None) {
    if (GameObject* previous = Lookup(soundBG, currentThemeSound)) {
      // Stopped but not destroyed, so the old theme's source stays in soundBG for the next
      // request.
      if (auto* source = previous->GetComponent<AudioSource>()) source->Stop();
    }
  }
  currentThemeSound = type;
  recheckAllSound();
  return go;
}

GameObject* SoundManager::playSoundSFX(SOUND_NAME type) {
  // Each effect has a single source, so a repeated request plays that one again instead of
  // layering a second.
  if (GameObject* go = Lookup(soundSFX, type)) {
    if (auto* source = go->GetComponent<AudioSource>()) source->Play();
    recheckAllSound();
    return go;
  }
  GameObject* go = CreateSource(soundSFX, type, false);
  recheckAllSound();
  return go;
}

void SoundManager::recheckAllSound() {
  // Listeners hear the new switch values before any source is muted or unmuted.
  EventRecheckAllSound()(isBGMusicOn, isSFXOn);
  if (isBGMusicOn) {
    unMuteAllCurrentBGMusic();
  } else {
    muteAllBGMusic();
  }
  // The effects switch has the last word over the background sources too.
  if (isSFXOn) {
    unMuteAllCurrentBGMusic();
    unMuteAllCurrentSFX();
  } else {
    muteAllBGMusic();
    muteAllSFXMusic();
  }
}

void SoundManager::SetMuteAll(Table& table, bool mute) {
  for (auto& [type, ref] : table) {
    // Dead entries are skipped, not erased, as erasing would disturb the loop; Lookup removes them
    // later.
    if (GameObject* go = ref.get()) {
      if (auto* source = go->GetComponent<AudioSource>()) source->SetMute(mute);
    }
  }
}

void SoundManager::muteAllBGMusic() { SetMuteAll(soundBG, true); }
void SoundManager::unMuteAllCurrentBGMusic() { SetMuteAll(soundBG, false); }
void SoundManager::muteAllSFXMusic() { SetMuteAll(soundSFX, true); }
void SoundManager::unMuteAllCurrentSFX() { SetMuteAll(soundSFX, false); }

void SoundManager::turnOffSoundTemporary() {
  // The back-ups must be taken before the switches are cleared, since recoverSoundState restores
  // from them.
  _backUpStateSFX = isSFXOn;
  _backUpStateBG = isBGMusicOn;
  isSFXOn = false;
  recheckAllSound();
  isBGMusicOn = false;
  recheckAllSound();
}

void SoundManager::recoverSoundState() {
  isSFXOn = _backUpStateSFX;
  // Listeners are notified twice on recovery: first with effects restored and music still at its
  // paused value, then with both restored.
  recheckAllSound();
  isBGMusicOn = _backUpStateBG;
  recheckAllSound();
}

// Empties the tables without a Stop call and leaves currentThemeSound alone, so asking for the
// same theme afterwards still returns null.
void SoundManager::clearAll() {
  soundBG.clear();
  soundSFX.clear();
}

void SoundManager::onClick_Button() {
  if (SoundManager* s = share()) s->playSoundSFX(SOUND_NAME::Button1);
}

}  // namespace kiln
