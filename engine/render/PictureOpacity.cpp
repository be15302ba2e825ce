#include "engine/render/PictureOpacity.h"

#include <cstddef>

namespace engine::render {

bool PictureOpacity::IsOpaque(const PictureRef& picture) {
  // No alpha channel: opaque. Otherwise the alpha of every pixel is read once per revision
  // of the picture; a single one below 255 makes it blend.
  if (!picture->alpha) return true;
  Entry& o = entries_[picture.get()];
  if (o.picture.lock() != picture || o.revision != picture->revision) {
    o.picture = picture;
    o.revision = picture->revision;
    o.opaque = !picture->rgba.empty();
    for (std::size_t i = 3; i < picture->rgba.size() && o.opaque; i += 4)
      o.opaque = picture->rgba[i] == 255;
  }
  return o.opaque;
}

void PictureOpacity::Prune() {
  std::erase_if(entries_, [](const auto& entry) { return entry.second.picture.expired(); });
}

}  // namespace engine::render
