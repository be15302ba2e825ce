#include "module/tracker/field/TouchDown.h"

#include <memory>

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
  // Each showing starts one more endless fade; earlier ones keep running beside it.
  std::weak_ptr<engine::render::MaterialAsset> weak = material;
  engine::World::Current()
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

}  // namespace kiln
