#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/face/FaceTracker.h"
#include "engine/render/Mesh.h"

namespace engine::face {

// The face mesh: the canonical face's triangles with their texture layout, its vertices
// moved every frame onto the tracked landmarks as the scene's main camera sees them over
// the camera background. The object's MeshRenderer draws it with its material, so a flat
// mask in "_MainTex" deforms with the face. The camera background writes the same face's
// depth (FaceTracker::occluder), so what lies behind the head stays hidden even while this
// mesh is not shown.
class FaceMesh : public Component {
 public:
  Ref<FaceTracker> faceTracker;  // empty: the first live tracker

  void Awake() override;
  void Update() override;

  const render::MeshRef& mesh() const { return mesh_; }

  static void Declare(Declaration<FaceMesh>& d) { d.Field("faceTracker", &FaceMesh::faceTracker); }

 private:
  render::MeshRef mesh_;
  std::uint64_t placed_frame_ = ~0ull;
};

}  // namespace engine::face
