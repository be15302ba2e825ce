#include "module/tracker/field/ImageAnimation.h"

#include "engine/render/MeshRenderer.h"

namespace kiln {

void ImageAnimation::PlayRushAnimation() {
  if (images.empty()) return;
  // A second start replaces the first rather than doubling the pace.
  CancelInvoke();
  InvokeRepeating([this] { LaunchAnimation(); }, kFirstDelay, kPeriod);
}

void ImageAnimation::StopRushAnimation() { CancelInvoke(); }

void ImageAnimation::LaunchAnimation() {
  if (images.empty()) return;
  const int count = static_cast<int>(images.size());
  // A frame outside the pictures (set so in a layout) starts over instead of indexing past.
  if (currentFrame < 0 || currentFrame > count) currentFrame = 0;
  if (currentFrame < count) {
    auto* renderer = GetComponent<engine::render::MeshRenderer>();
    if (auto material = renderer ? renderer->material() : nullptr) {
      const engine::ui::Sprite& image = images[static_cast<size_t>(currentFrame)];
      material->mainTextureName = image.name;
      material->mainTexture = image.picture;
    }
    ++currentFrame;
  }
  if (currentFrame == count) currentFrame = 0;
}

}  // namespace kiln
