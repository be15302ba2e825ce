#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Picture.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace kiln {

class LoadAssetBundle;

// One button of the face-paint scene that picks what the face wears: a bundle mask, the
// helmet, or a panel of the built-in carousel.
class MaskIconButton : public engine::Component {
 public:
  std::string maskName;
  engine::PictureRef maskTexture;
  // The scene object named "LoadAssetBundle", found when the button is created.
  engine::Ref<engine::GameObject> LoadAssetBundle;

  void Awake() override;

  void SetMaskName(const std::string& name, engine::PictureRef texture);
  void Button_Click();
  void LoadHelmet();
  void ClickMaskButton();

  static void Declare(engine::Declaration<MaskIconButton>& d) {
    d.Field("maskName", &MaskIconButton::maskName);
    d.Operation("Button_Click", &MaskIconButton::Button_Click)
        .Operation("LoadHelmet", &MaskIconButton::LoadHelmet)
        .Operation("ClickMaskButton", &MaskIconButton::ClickMaskButton);
  }

 private:
  ::kiln::LoadAssetBundle* Styler() const;
};

}  // namespace kiln
