/*
 * Shows the camera-failure screen once, whichever way the failure arrives: through the tracker's
 * event, subscribed to in Awake, or through the state that Start checks. Both ways end in
 * CameraFailed, which logs the reason and calls OnPermissionError.
 */
#include "module/facepaint/CameraPermissionMessage.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "module/launch/SceneDispatcher.h"

namespace kiln {

void CameraPermissionMessage::Awake() {
  if (!faceTracker) return;
  // Remembers the tracker that issued the token, so OnDestroy unsubscribes from that one even if
  // faceTracker is reassigned later.
  hooked_ = faceTracker;
  token_ =
      faceTracker->CameraFailed.Add([this](const std::string& reason) { CameraFailed(reason); });
}

void CameraPermissionMessage::Start() {
  // The tracker may have failed before this component listened.
  if (faceTracker && faceTracker->HasCameraFailed()) CameraFailed(faceTracker->cameraError());
}

void CameraPermissionMessage::OnDestroy() {
  if (hooked_) hooked_->CameraFailed.Remove(token_);
}

void CameraPermissionMessage::CameraFailed(const std::string& reason) {
  if (shown_) return;
  shown_ = true;
  engine::Log("Camera cannot be opened: " + reason);
  OnPermissionError(true);
}

void CameraPermissionMessage::OnPermissionError(bool setActive) {
  if (errorText) errorText->text = SceneDispatcher::kPermissionText;
  if (errorScreen) errorScreen->SetActive(setActive);
  // The back button appears even when setActive is false.
  if (BackButton) BackButton->SetActive(true);
}

void CameraPermissionMessage::Back() {
  auto& world = engine::World::Current();
  world.ReleaseUnusedAssets();
  world.CollectGarbage();
  world.Quit();
}

}  // namespace kiln
