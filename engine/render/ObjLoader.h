#pragma once

#include <string>
#include <string_view>

#include "engine/render/Mesh.h"

namespace engine::render {

struct ObjResult {
  MeshRef mesh;       // null on failure
  std::string error;  // what was wrong and on which line
};

// Wavefront OBJ text: positions, texture coordinates, normals and faces (polygons are
// split into fans). Groups, objects, materials and smoothing lines are ignored.
ObjResult ParseObj(std::string_view text);
ObjResult LoadObjFile(const std::string& path);

}  // namespace engine::render
