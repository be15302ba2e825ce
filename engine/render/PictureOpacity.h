#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/core/Picture.h"

namespace engine::render {

// Whether every pixel of a picture has full alpha, read once per revision of the picture.
class PictureOpacity {
 public:
  bool IsOpaque(const PictureRef& picture);
  // Forgets pictures that are gone.
  void Prune();
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    std::weak_ptr<Picture> picture;
    std::uint64_t revision = 0;
    bool opaque = false;
  };
  std::map<const Picture*, Entry> entries_;
};

}  // namespace engine::render
