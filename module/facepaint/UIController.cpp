/*
 * Puts the chosen face-paint mask on the tracked face. A choice arrives by name through MaskSelect
 * or by panel number from the carousel, and both end in one of two exclusive looks: the 3D head
 * piece, or a flat texture on the first face mesh. Each look takes off the helmet and hides the
 * other before showing itself. Awake subscribes and starts the hint's fade; OnDestroy drops the
 * subscriptions.
 */
#include "module/facepaint/UIController.h"

#include <cmath>
#include <iterator>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/PictureLibrary.h"
#include "engine/render/RendererComponent.h"
#include "module/facepaint/LoadAssetBundle.h"

namespace kiln {
namespace {
engine::Ref<UIController>& InstanceRef() {
  static engine::Ref<UIController> instance;
  return instance;
}
}  // namespace

UIController* UIController::instance() { return InstanceRef().get(); }

std::string UIController::PanelMask(int num) {
  if (num < 0 || num >= static_cast<int>(std::size(kPanelMasks))) return {};
  return kPanelMasks[num];
}

void UIController::Awake() {
  if (!instance()) InstanceRef() = this;
  select_token_ = MaskSelect.Add([this](const std::string& name) { OnMaskSelect(name); });
  if (simplescroll) {
    // Remembers the carousel subscribed to, so OnDestroy removes the token from that one even if
    // simplescroll has changed since.
    hooked_ = simplescroll;
    change_token_ = simplescroll->MaskChange.Add([this](int num) { OnMaskChange(num); });
  }
  StartTask(ShowInstruction());
}

void UIController::OnDestroy() {
  MaskSelect.Remove(select_token_);
  if (hooked_) hooked_->MaskChange.Remove(change_token_);
}

engine::Task UIController::ShowInstruction() {
  co_await engine::Seconds(2);
  if (!TaptoCaptureText) co_return;
  // The lambdas hold their own reference and test it at each call, as the text may be gone before
  // the two-second fade ends.
  engine::Ref<engine::ui::Text> hint = TaptoCaptureText;
  engine::World::Current().tweens().Float(
      hint.id(), [hint] { return hint ? hint->color.a : 0.0f; },
      [hint](float a) {
        if (hint) hint->color.a = a;
      },
      0.0f, 2.0f);
}

engine::GameObject* UIController::FirstFaceMesh() const {
  if (!faceTracker || faceTracker->faceObjects.empty()) return nullptr;
  return faceTracker->faceObjects.front().get();
}

engine::GameObject* UIController::HeadObject() const {
  return faceTracker ? faceTracker->headObject.get() : nullptr;
}

void UIController::MirrorHeadPiece() {
  engine::GameObject* head = HeadObject();
  if (!head || head->transform().children().empty()) return;
  engine::Transform* model = head->transform().children().front();
  engine::Vec3 s = model->localScale;
  // Taking fabs first keeps repeated calls from flipping the model back: an x of -0.8 becomes 0.8
  // for the front camera and stays -0.8 otherwise.
  s.x = faceTracker->IsFrontCamera() ? std::fabs(s.x) : -std::fabs(s.x);
  model->localScale = s;
}

void UIController::TakeOffHelmet() {
  // The team helmet is worn instead of any mask, never over one.
  LoadAssetBundle* styler = LoadAssetBundle::Instance();
  if (styler && styler->HelmetModel) styler->HelmetModel->SetActive(false);
}

void UIController::TakeOffHeadPiece() {
  if (engine::GameObject* head = HeadObject()) head->SetActive(false);
}

void UIController::ShowHeadPiece() {
  TakeOffHelmet();
  if (engine::GameObject* face = FirstFaceMesh()) face->SetActive(false);
  MirrorHeadPiece();
  if (engine::GameObject* head = HeadObject()) head->SetActive(true);
}

void UIController::ShowFlatMask(const std::string& maskname) {
  TakeOffHelmet();
  TakeOffHeadPiece();
  // An empty name gives a null texture, which still replaces the last mask on the face below.
  engine::PictureRef texture =
      maskname.empty() ? nullptr : engine::render::PictureLibrary::Load(maskname);
  engine::GameObject* face = FirstFaceMesh();
  if (!face) {
    engine::Log("No face object to wear the mask " + maskname);
    return;
  }
  auto* renderer = face->GetComponent<engine::render::RendererComponent>();
  if (!renderer) return;
  if (auto material = renderer->material()) material->SetTexture("_MainTex", texture);
  face->SetActive(true);
}

void UIController::OnMaskSelect(const std::string& maskname) {
  if (maskname.find("3d") != std::string::npos) {
    ShowHeadPiece();
  } else {
    ShowFlatMask(maskname);
  }
}

void UIController::OnMaskChange(int num) {
  // Panel 0 is "mask1_3d" in kPanelMasks, so this test must follow that entry if it moves; panel 2
  // wears "mask3", and panel 5 gets an empty name.
  if (num == 0) {
    ShowHeadPiece();
  } else {
    ShowFlatMask(PanelMask(num));
  }
}

}  // namespace kiln
