#pragma once

#include "engine/render/RendererComponent.h"

namespace engine::render {

// Draws the object's MeshFilter mesh with its material at the object's place.
class MeshRenderer : public RendererComponent {
 public:
  void Draw(Renderer& renderer, const CameraData& camera) override;

  static void Declare(Declaration<MeshRenderer>& d) {
    d.Field("material", static_cast<MaterialRef MeshRenderer::*>(&MeshRenderer::sharedMaterial))
        .Field("sortingOrder", static_cast<int MeshRenderer::*>(&MeshRenderer::sortingOrder))
        .Field("isStatic", static_cast<bool MeshRenderer::*>(&MeshRenderer::isStatic));
  }
};

}  // namespace engine::render
