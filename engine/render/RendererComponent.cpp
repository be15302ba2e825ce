#include "engine/render/RendererComponent.h"

namespace engine::render {

MaterialRef RendererComponent::material() {
  if (!sharedMaterial) return nullptr;
  if (!own_ || own_from_ != sharedMaterial.get()) {
    own_ = sharedMaterial->Clone();
    own_from_ = sharedMaterial.get();
    // From now on this renderer's material is its own.
    sharedMaterial = own_;
    own_from_ = own_.get();
  }
  return own_;
}

void RendererComponent::SetMaterial(MaterialRef m) {
  sharedMaterial = std::move(m);
  own_ = nullptr;
  own_from_ = nullptr;
}

}  // namespace engine::render
