#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MaterialAsset.h"

namespace engine::render {

class Renderer;
struct CameraData;

// What every drawn scene component has: a material and a sorting order. `material()` gives
// this renderer its own copy of a shared material the first time it is asked for, so
// changing one renderer's colour leaves the others that named the same material alone;
// `sharedMaterial` is the material as the layout or code set it.
class RendererComponent : public Component {
 public:
  MaterialRef sharedMaterial;
  int sortingOrder = 0;
  // Set by layouts on things that never move (a field's turf, its painted lines, the
  // boards around it): the renderer may keep their picture from frame to frame and put it
  // back instead of drawing them. Moving or changing one is still seen, at the cost of a
  // redraw.
  bool isStatic = false;

  MaterialRef material();
  void SetMaterial(MaterialRef m);
  // The material to draw with now (the own copy when there is one).
  const MaterialRef& drawMaterial() const { return own_ ? own_ : sharedMaterial; }

  // Queues this renderer's draw for the camera that is being drawn.
  virtual void Draw(Renderer& renderer, const CameraData& camera) = 0;

 private:
  MaterialRef own_;
  MaterialAsset* own_from_ = nullptr;
};

}  // namespace engine::render
