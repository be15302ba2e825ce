#pragma once

#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/face/FaceTracker.h"
#include "engine/render/Mesh.h"
#include "engine/render/RendererComponent.h"

namespace engine::face {

// Draws the tracker's camera picture behind everything a camera shows: a picture-sized
// quad just inside the far plane, covering the view, mirrored left-right for the front
// camera. Nothing is drawn before the first picture arrives.
class CameraBackground : public render::RendererComponent {
 public:
  Ref<FaceTracker> faceTracker;  // empty: the first live tracker
  float farFraction = 0.95f;     // where the quad sits between the near and far planes

  CameraBackground();
  void Draw(render::Renderer& renderer, const render::CameraData& camera) override;

  static void Declare(Declaration<CameraBackground>& d) {
    d.Field("faceTracker", &CameraBackground::faceTracker)
        .Field("farFraction", &CameraBackground::farFraction)
        .Field("sortingOrder",
               static_cast<int CameraBackground::*>(&CameraBackground::sortingOrder));
  }

 private:
  render::MeshRef quad_;
};

}  // namespace engine::face
