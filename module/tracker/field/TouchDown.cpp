/*
 * Fades the material's alpha towards kFadeAlpha in an endless loop while the object is enabled.
 * OnEnable remembers the alpha it finds, and OnDisable stops the fade and puts that alpha back.
 */
#include "module/tracker/field/TouchDown.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/RendererComponent.h"

namespace kiln {

void TouchDown::OnEnable() {
  auto* renderer = GetComponent<engine::render::RendererComponent>();
  engine::render::MaterialRef material = renderer ? renderer->material() : nullptr;
  if (!material) {
    engine::Log("Touchdown effect '" + gameObject()->name + "' has no material to fade");
    return;
  }
  fade_.Kill();
  material_ = material;
  alpha_before_ = material->color.a;
  // The tween holds only a weak reference, so it does not keep the material alive.
  std::weak_ptr<engine::render::MaterialAsset> weak = material;
  fade_ = engine::World::Current()
              .tweens()
              .Float(
                  gameObject()->id(),
                  [weak] {
                    auto m = weak.lock();
                    return m ? m->color.a : 1.0f;
                  },
                  [weak](float alpha) {
                    if (auto m = weak.lock()) m->color.a = alpha;
                  },
                  kFadeAlpha, kFadeSeconds)
              .SetEase(engine::Ease::kInOutSine)
              .SetLoops(-1);
}

void TouchDown::OnDisable() {
  // Without a running fade, as when no material was found, there is nothing to restore.
  if (!fade_.IsActive()) return;
  fade_.Kill();
  fade_ = {};
  if (auto material = material_.lock()) material->color.a = alpha_before_;
}

}  // namespace kiln
