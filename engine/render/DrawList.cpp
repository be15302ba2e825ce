/*
 * Keeps draw calls in the order they were added and notes each mesh's revision as its call comes
 * in, so that a later change to the mesh can be noticed.
 */
#include "engine/render/DrawList.h"

#include <utility>

namespace engine::render {

void DrawList::Clear() { commands_.clear(); }

void DrawList::Add(DrawCommand command) {
  if (auto* mesh = std::get_if<MeshCall>(&command.call); mesh && mesh->mesh)
    mesh->revision = mesh->mesh->revision;
  commands_.push_back(std::move(command));
}

bool DrawList::meshes_changed() const {
  for (const DrawCommand& command : commands_) {
    const auto* mesh = std::get_if<MeshCall>(&command.call);
    if (mesh && mesh->mesh && mesh->mesh->revision != mesh->revision) return true;
  }
  return false;
}

}  // namespace engine::render
