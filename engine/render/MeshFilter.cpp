/*
 * Resolves a mesh name to a shared mesh through a process-wide cache, and lets each component
 * remember its last result so the cache is searched again only after the name changes.
 */
#include "engine/render/MeshFilter.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/ObjLoader.h"

namespace engine::render {
namespace {

// Models are shared by name; built-in shapes are made once.
MeshRef Named(const std::string& name) {
  static std::map<std::string, MeshRef> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  MeshRef m;
  if (name == "Quad") {
    m = Mesh::Quad();
  } else if (name == "Plane") {
    m = Mesh::Plane();
  } else if (name == "Disc") {
    m = Mesh::Disc();
  } else if (name == "Box" || name == "Cube") {
    m = Mesh::Box();
  } else {
    auto path = Resources::Resolve(Resources::ResourcesRoot(), name + ".obj");
    if (path.empty()) {
      Log("Mesh name '" + name + "' is not a plain resource name");
    } else {
      ObjResult r = LoadObjFile(path.string());
      if (!r.mesh) Log("Mesh '" + name + "' cannot be loaded: " + r.error);
      m = r.mesh;
    }
  }
  // Null is cached as well, so a bad name is logged and tried once.
  cache[name] = m;
  return m;
}

}  // namespace

MeshRef MeshFilter::mesh() {
  if (mesh_ && loaded_name_ == meshName) return mesh_;
  // Without this flag a null result would look like "not loaded yet" and repeat the lookup on
  // every call.
  if (loaded_name_ == meshName && failed_) return nullptr;
  loaded_name_ = meshName;
  mesh_ = meshName.empty() ? nullptr : Named(meshName);
  failed_ = !mesh_;
  return mesh_;
}

void MeshFilter::SetMesh(MeshRef mesh) {
  mesh_ = std::move(mesh);
  // Marks the current name as already resolved, so mesh() keeps returning this mesh until meshName
  // changes.
  loaded_name_ = meshName;
  failed_ = !mesh_;
}

}  // namespace engine::render
