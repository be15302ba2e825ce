#include "engine/render/DrawList.h"

#include <utility>

namespace engine::render {

void DrawList::Clear() {
  commands_.clear();
  meshes_.clear();
  meshes_changed_ = false;
}

void DrawList::Add(DrawCommand command) {
  if (auto* mesh = std::get_if<MeshCall>(&command.call); mesh && mesh->mesh) {
    mesh->revision = mesh->mesh->revision;
    const auto [it, added] = meshes_.try_emplace(mesh->mesh.get(), mesh->revision);
    if (!added && it->second != mesh->revision) {
      meshes_changed_ = true;
      it->second = mesh->revision;
    }
  }
  commands_.push_back(std::move(command));
}

}  // namespace engine::render
