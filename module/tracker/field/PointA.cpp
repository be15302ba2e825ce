#include "module/tracker/field/PointA.h"

#include "engine/core/Tween.h"
#include "module/tracker/field/HexToColor.h"

namespace kiln {

void PointA::Start() {
  // Every repetition starts again from the scale the marker had when the pulse began.
  engine::TweenScale(transform(), kPulseScale, kPulseSeconds)
      .SetEase(engine::Ease::kInOutSine)
      .SetLoops(-1);
}

void PointA::Reset() { transform().localScale = {kRestScale, kRestScale, kRestScale}; }

void PointA::SetColor(const std::string& color) {
  engine::render::RendererComponent* center = PointCenter.get();
  if (!center) return;
  if (auto material = center->material()) material->SetColor("_Color", HexToColor(color));
}

}  // namespace kiln
