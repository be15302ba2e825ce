#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Notification.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/TypeRegistry.h"
#include "engine/face/FaceTracker.h"
#include "engine/ui/SnappingCarousel.h"
#include "engine/ui/Text.h"

namespace kiln {

// The built-in masks of the face-paint scene: a carousel of panels whose masks go on the
// objects the face tracker anchors to the face, and the capture hint that fades away.
class UIController : public engine::Component {
 public:
  // The built-in mask of each carousel panel; any other panel wears nothing.
  static constexpr const char* kPanelMasks[] = {"mask1_3d", "mask2", "mask3", "mask4", "mask5"};

  engine::Notification<const std::string&> MaskSelect;
  engine::Ref<engine::face::FaceTracker> faceTracker;
  engine::Ref<engine::ui::SnappingCarousel> simplescroll;
  engine::Ref<engine::ui::Text> TaptoCaptureText;

  // The first UIController created while none is alive.
  static UIController* instance();

  void Awake() override;
  void OnDestroy() override;

  void OnMaskSelect(const std::string& maskname);
  void OnMaskChange(int num);
  engine::Task ShowInstruction();

  // Takes the 3D head piece off the head (the helmet goes on instead of it).
  void TakeOffHeadPiece();

  // The mask name of a carousel panel, empty for an unlisted one.
  static std::string PanelMask(int num);

  static void Declare(engine::Declaration<UIController>& d) {
    d.Field("faceTracker", &UIController::faceTracker)
        .Field("simplescroll", &UIController::simplescroll)
        .Field("TaptoCaptureText", &UIController::TaptoCaptureText);
    d.Operation("OnMaskSelect", &UIController::OnMaskSelect)
        .Operation("OnMaskChange", &UIController::OnMaskChange);
  }

 private:
  engine::GameObject* FirstFaceMesh() const;
  engine::GameObject* HeadObject() const;
  void ShowHeadPiece();
  void ShowFlatMask(const std::string& maskname);
  void MirrorHeadPiece();
  void TakeOffHelmet();

  int select_token_ = 0;
  int change_token_ = 0;
  engine::Ref<engine::ui::SnappingCarousel> hooked_;
};

}  // namespace kiln
