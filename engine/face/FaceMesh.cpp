#include "engine/face/FaceMesh.h"

#include "engine/core/GameObject.h"
#include "engine/face/CanonicalFace.h"
#include "engine/render/MeshFilter.h"

namespace engine::face {

void FaceMesh::Awake() {
  const CanonicalFace* canonical = CanonicalFace::Installed();
  if (!canonical) return;
  mesh_ = std::make_shared<render::Mesh>();
  mesh_->positions = canonical->positions;
  mesh_->indices = canonical->triangles;
  // Pictures are sampled with v up from the bottom row.
  for (const Vec2& uv : canonical->uvs) mesh_->uvs.push_back({uv.x, 1 - uv.y});
  render::MeshFilter* filter = GetComponent<render::MeshFilter>();
  if (!filter) filter = gameObject()->AddComponent<render::MeshFilter>();
  filter->SetMesh(mesh_);
}

void FaceMesh::Update() {
  FaceTracker* tracker = faceTracker ? faceTracker.get() : FaceTracker::Active();
  if (!tracker || !mesh_ || !tracker->faceVisible()) return;
  const auto& points = tracker->worldLandmarks();
  if (points.size() != mesh_->positions.size()) return;
  // The vertices are in the scene already: the object's own placement is taken out.
  const Mat4 to_local = transform().WorldToLocal();
  bool moved = false;
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec3 p = to_local.MultiplyPoint(points[i]);
    moved = moved || p != mesh_->positions[i];
    mesh_->positions[i] = p;
  }
  // Between camera frames the face stays where it is; so does the frame's picture.
  if (moved) ++mesh_->revision;
}

}  // namespace engine::face
