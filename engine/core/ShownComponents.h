#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

// The components of class `T` on a world's shown objects (active and not being destroyed,
// their parents too), in hierarchy order: the roots in order, each object before its
// children, an object's components in their order. The list is kept from one call to the
// next while the hierarchy keeps its shape (World::hierarchyRevision), so a pass that runs
// every frame walks the whole hierarchy only in the frames after it changed. Whether each
// component is enabled is for the caller to ask: that changes without the hierarchy.
template <class T>
class ShownComponents {
 public:
  const std::vector<T*>& Of(const World& world) {
    const std::uint64_t revision = World::hierarchyRevision();
    if (!walked_ || world_ != &world || revision_ != revision) {
      list_.clear();
      for (Transform* root : world.roots()) Collect(root->gameObject());
      walked_ = true;
      world_ = &world;
      revision_ = revision;
    }
    return list_;
  }

 private:
  void Collect(GameObject* go) {
    if (!go->activeSelf() || go->destroying()) return;
    for (const auto& c : go->components()) {
      if (T* t = GameObject::As<T>(c.get())) list_.push_back(t);
    }
    for (Transform* child : go->transform().children()) Collect(child->gameObject());
  }

  bool walked_ = false;
  const World* world_ = nullptr;
  std::uint64_t revision_ = 0;
  std::vector<T*> list_;
};

}  // namespace engine
