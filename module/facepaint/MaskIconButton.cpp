/*
 * Turns a tap on a face-paint button into a call on the object that acts on it. Mask and helmet
 * taps go through Styler to LoadAssetBundle, using the scene object Awake found and the texture
 * SetMaskName stored. Carousel taps read the panel number from the object's own name and go to
 * UIController.
 */
#include "module/facepaint/MaskIconButton.h"

#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/SnappingCarousel.h"
#include "module/facepaint/LoadAssetBundle.h"
#include "module/facepaint/UIController.h"

namespace kiln {

void MaskIconButton::Awake() { LoadAssetBundle = engine::World::Current().Find("LoadAssetBundle"); }

void MaskIconButton::SetMaskName(const std::string& name, engine::PictureRef texture) {
  maskName = name;
  maskTexture = std::move(texture);
}

::kiln::LoadAssetBundle* MaskIconButton::Styler() const {
  // The member LoadAssetBundle hides the class of the same name, so the type needs its full
  // qualification here.
  auto* styler =
      LoadAssetBundle ? LoadAssetBundle->GetComponent<::kiln::LoadAssetBundle>() : nullptr;
  if (!styler) engine::Log("Mask button " + gameObject()->name + ": no LoadAssetBundle to tell");
  return styler;
}

void MaskIconButton::Button_Click() {
  if (auto* styler = Styler()) styler->ButtonClicked(maskTexture, gameObject());
}

void MaskIconButton::LoadHelmet() {
  if (auto* styler = Styler()) styler->HelmetButtonModel(gameObject());
}

void MaskIconButton::ClickMaskButton() {
  const std::string& name = gameObject()->name;
  int index = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), index);
  // The whole name must be a number that fits an int: "2" gives panel 2, while "2a" stops early
  // and is refused, as is an empty name.
  if (error != std::errc() || end != name.data() + name.size() || name.empty()) {
    engine::Log("Carousel button '" + name + "' is not a panel number");
    return;
  }
  UIController* ui = UIController::instance();
  if (!ui) {
    engine::Log("Carousel button " + name + ": no UIController in the scene");
    return;
  }
  if (ui->simplescroll) ui->simplescroll->GoToPanel(index);
  if (!ui->MaskSelect.empty()) {
    auto* button = GetComponent<engine::ui::Button>();
    // With a button, its target graphic is the picture reported; without one, the object's own
    // image. If neither exists, listeners get an empty name.
    engine::ui::Image* image =
        button ? button->targetGraphic.get() : GetComponent<engine::ui::Image>();
    ui->MaskSelect(image ? image->sprite.name : std::string());
  }
}

}  // namespace kiln
