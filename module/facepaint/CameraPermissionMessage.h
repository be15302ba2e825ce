#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/face/FaceTracker.h"
#include "engine/ui/Text.h"

namespace kiln {

// Tells the user the camera could not be opened, with the launch scene's camera-permission
// message, its error screen and a back button that leaves the module.
class CameraPermissionMessage : public engine::Component {
 public:
  engine::Ref<engine::face::FaceTracker> faceTracker;
  engine::Ref<engine::ui::Text> errorText;
  engine::Ref<engine::GameObject> errorScreen;
  engine::Ref<engine::GameObject> BackButton;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void OnPermissionError(bool setActive);
  void Back();

  static void Declare(engine::Declaration<CameraPermissionMessage>& d) {
    d.Field("faceTracker", &CameraPermissionMessage::faceTracker)
        .Field("errorText", &CameraPermissionMessage::errorText)
        .Field("errorScreen", &CameraPermissionMessage::errorScreen)
        .Field("BackButton", &CameraPermissionMessage::BackButton);
    d.Operation("OnPermissionError", &CameraPermissionMessage::OnPermissionError)
        .Operation("Back", &CameraPermissionMessage::Back);
  }

 private:
  void CameraFailed(const std::string& reason);

  int token_ = 0;
  engine::Ref<engine::face::FaceTracker> hooked_;
  bool shown_ = false;
};

}  // namespace kiln
