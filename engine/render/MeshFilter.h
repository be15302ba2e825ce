#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Mesh.h"

namespace engine::render {

// The mesh an object shows: a built-in shape ("Quad", "Plane", "Disc", "Box") or an OBJ
// model by resource name ("Models/ball" is assets/resources/Models/ball.obj).
class MeshFilter : public Component {
 public:
  std::string meshName = "Quad";

  // The mesh, loaded on first use; null (logged once) when the name gives none.
  MeshRef mesh();
  void SetMesh(MeshRef mesh);

  static void Declare(Declaration<MeshFilter>& d) { d.Field("mesh", &MeshFilter::meshName); }

 private:
  MeshRef mesh_;
  std::string loaded_name_;
  bool failed_ = false;
};

}  // namespace engine::render
