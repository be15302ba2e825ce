#include "module/facepaint/HeadFollower.h"

#include "engine/core/GameObject.h"
#include "engine/render/RendererComponent.h"

namespace kiln {

void HeadFollower::Update() {
  // The tracker places the head at the frame's start, so the pose read here is this
  // frame's.
  engine::face::FaceTracker* tracker = faceTracker.get();
  engine::GameObject* head = tracker ? tracker->headObject.get() : nullptr;
  if (!head) return;
  transform().SetPosition(head->transform().position());
  transform().SetRotation(head->transform().rotation());
  const bool shown = tracker->faceVisible();
  for (auto* renderer :
       gameObject()->GetComponentsInChildren<engine::render::RendererComponent>(true)) {
    if (renderer->enabled() != shown) renderer->SetEnabled(shown);
  }
}

}  // namespace kiln
