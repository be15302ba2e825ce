/*
 * Polls the stored scene id and acts on it. Start and each Update read the id and pass it to
 * dispatchSceneTo, which loads a scene, shows the warning panel or does nothing. LoadScene here
 * merely stores an id, so the switch itself happens at a later poll.
 */
#include "module/launch/SceneDispatcher.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "module/launch/LaunchSettings.h"

namespace kiln {

const char* const SceneDispatcher::kPermissionText =
    "It seems like we don\u2019t have permission to access your camera.Please go to your device "
    "settings to enable camera access to enjoy this augmented reality experience! Go to "
    "Settings > Apps > Tolvers > Permissions > Camera.";

void SceneDispatcher::OnEnable() { SetErrorText(kLoadingText); }

void SceneDispatcher::Start() { DispatchCheck(); }

void SceneDispatcher::Update() { DispatchCheck(); }

void SceneDispatcher::DispatchCheck() {
  dispatchSceneTo(LaunchSettings::GetInt(LaunchSettings::kSceneId, -1));
}

void SceneDispatcher::SetErrorText(const char* text) {
  if (errorText) errorText->text = text;
}

void SceneDispatcher::dispatchSceneTo(int id) {
  switch (id) {
    case 0:
      OnPermissionError(false);
      engine::World::Current().LoadScene(kFacePaintLoaderScene);
      break;
    // Scene ids are not build indices: id 1 opens index 3, and id 0 opens index 1.
    case 1:
      OnPermissionError(false);
      engine::World::Current().LoadScene(kGameTrackerScene);
      break;
    case -2:
      SetErrorText(kLoadingText);
      if (WarningPanel) WarningPanel->alpha = 1;
      if (BackButton) BackButton->SetActive(true);
      break;
    // The -1 read when no id is stored lands here, so the launch scene simply waits for the next
    // frame's read.
    default:
      break;
  }
}

// setActive governs the error screen alone; the permission text and the back button are set for
// either value.
void SceneDispatcher::OnPermissionError(bool setActive) {
  SetErrorText(kPermissionText);
  if (errorScreen) errorScreen->SetActive(setActive);
  if (BackButton) BackButton->SetActive(true);
}

void SceneDispatcher::Back() {
  auto& world = engine::World::Current();
  world.ReleaseUnusedAssets();
  world.CollectGarbage();
  if (BackButton) BackButton->SetActive(false);
  world.Quit();
}

void SceneDispatcher::LoadScene(int sceneID) {
  LaunchSettings::SetInt(LaunchSettings::kSceneId, sceneID);
}

}  // namespace kiln
