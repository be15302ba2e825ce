#pragma once

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Sprite.h"

namespace engine::ui {

// A sprite drawn in its rectangle, tinted by `color`. Filled images show the part
// `fillAmount` (0..1) of the sprite, horizontally from the left or radially.
class Image : public Component {
 public:
  enum class Type { kSimple, kFilled };
  enum class FillMethod { kHorizontal, kRadial360 };

  Sprite sprite;
  Color color = Color::White();
  Type type = Type::kSimple;
  FillMethod fillMethod = FillMethod::kHorizontal;
  bool preserveAspect = false;
  bool raycastTarget = true;

  float fillAmount() const { return fill_amount_; }
  void SetFillAmount(float v) { fill_amount_ = std::clamp(v, 0.0f, 1.0f); }

  static void Declare(Declaration<Image>& d) {
    d.Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("type", &Image::type)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillAmount", &Image::fill_amount_)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("raycastTarget", &Image::raycastTarget);
  }

 private:
  float fill_amount_ = 1;
};

// A picture drawn as it is (no sprite states, no fill).
class RawImage : public Component {
 public:
  Sprite texture;
  Color color = Color::White();
  bool raycastTarget = true;

  void SetTexture(PictureRef picture) { texture = {std::string(), std::move(picture)}; }

  static void Declare(Declaration<RawImage>& d) {
    d.Field("texture", &RawImage::texture)
        .Field("color", &RawImage::color)
        .Field("raycastTarget", &RawImage::raycastTarget);
  }
};

}  // namespace engine::ui
