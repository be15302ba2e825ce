/*
 * Turns CPU meshes and render targets into GL objects, kept in two maps keyed by the owner's
 * address. A lookup returns the kept entry while its owner lives, and otherwise deletes what a
 * dead owner left at that address and builds anew. Entries hold weak references, so they never
 * keep an owner alive. Every path here calls GL and needs the context current; a lookup that
 * builds also changes GL bindings.
 */
#include "engine/render/GpuObjects.h"

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Vertex.h"

namespace engine::render {

void GpuObjects::DeleteMesh(MeshEntry& e) {
  if (e.vao != 0) glDeleteVertexArrays(1, &e.vao);
  if (e.vbo != 0) glDeleteBuffers(1, &e.vbo);
  if (e.ibo != 0) glDeleteBuffers(1, &e.ibo);
  e.vao = e.vbo = e.ibo = 0;
}

void GpuObjects::DeleteTarget(TargetEntry& e) {
  // Goes first, so the cache drops the texture name before GL deletes it. The target may be gone
  // by now, so the picture pointer serves as a key and is not followed here.
  textures_.RemoveExternal(e.picture);
  if (e.fbo != 0) glDeleteFramebuffers(1, &e.fbo);
  if (e.texture != 0) glDeleteTextures(1, &e.texture);
  if (e.depth != 0) glDeleteRenderbuffers(1, &e.depth);
  e.fbo = e.texture = e.depth = 0;
}

GpuObjects::MeshEntry* GpuObjects::MeshFor(const MeshRef& mesh) {
  auto it = meshes_.find(mesh.get());
  // An expired owner means this address has been reused by a new mesh, whose revision could equal
  // the old one by chance; the entry must go before revisions are compared.
  if (it != meshes_.end() && it->second.mesh.expired()) {
    DeleteMesh(it->second);
    meshes_.erase(it);
    it = meshes_.end();
  }
  if (it != meshes_.end() && it->second.revision == mesh->revision && it->second.vao != 0)
    return &it->second;
  MeshEntry& e = meshes_[mesh.get()];
  // Also true for a known mesh that has been malformed so far, since buffers are first made for a
  // valid revision.
  const bool fresh = e.vao == 0;
  e.mesh = mesh;
  e.revision = mesh->revision;
  if (!mesh->Valid()) {
    if (fresh || e.index_count != 0)
      Log("render: mesh with " + std::to_string(mesh->positions.size()) + " positions and " +
          std::to_string(mesh->indices.size()) + " indices is malformed; not drawn");
    // Buffers from an earlier valid revision stay, and the next valid one refills them under the
    // same names.
    e.index_count = 0;
    return &e;
  }
  std::vector<Vertex> vertices(mesh->positions.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    vertices[i].position = mesh->positions[i];
    if (!mesh->uvs.empty()) vertices[i].uv = mesh->uvs[i];
  }
  if (fresh) {
    glGenVertexArrays(1, &e.vao);
    glGenBuffers(1, &e.vbo);
    glGenBuffers(1, &e.ibo);
  }
  glBindVertexArray(e.vao);
  glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
               vertices.data(), GL_STATIC_DRAW);
  // The vertex array records this binding, so it must be bound before the index buffer is.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  // Once is enough: a refill keeps the same buffer name, and the layout recorded in the vertex
  // array still points at it.
  if (fresh) SetVertexLayout();
  // Unbound so that a later index buffer binding cannot change this mesh's vertex array.
  glBindVertexArray(0);
  e.index_count = static_cast<std::uint32_t>(mesh->indices.size());
  return &e;
}

GpuObjects::TargetEntry* GpuObjects::TargetFor(const RenderTargetRef& target) {
  auto it = targets_.find(target.get());
  if (it != targets_.end() && !it->second.target.expired()) return &it->second;
  if (it != targets_.end()) {
    DeleteTarget(it->second);
    targets_.erase(it);
  }
  TargetEntry& e = targets_[target.get()];
  e.target = target;
  // Kept as a plain pointer because DeleteTarget() needs it when the target can no longer be
  // asked.
  e.picture = target->texture().get();
  glGenTextures(1, &e.texture);
  glBindTexture(GL_TEXTURE_2D, e.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, target->width(), target->height(), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  // GL's default minifying filter wants mipmaps; with only level 0 filled the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &e.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, e.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, target->width(), target->height());
  glGenFramebuffers(1, &e.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, e.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, e.texture, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, e.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    LogError("render: render target " + std::to_string(target->width()) + "x" +
             std::to_string(target->height()) + " is incomplete");
  // Start from transparent black rather than whatever the memory held.
  glClearColor(0, 0, 0, 0);
  // The new framebuffer is still bound on return, whereas a lookup that finds its entry binds
  // nothing, so callers cannot rely on either state.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  textures_.AddExternal(target->texture(), e.texture);
  return &e;
}

void GpuObjects::ReleaseGone() {
  // Shared sweep for both maps. Erasing hands back the next entry, so the iterator is advanced by
  // hand only when an entry stays.
  auto release = [](auto& entries, auto owner_of, auto remove) {
    for (auto it = entries.begin(); it != entries.end();) {
      if (owner_of(it->second).expired()) {
        remove(it->second);
        it = entries.erase(it);
      } else {
        ++it;
      }
    }
  };
  release(
      meshes_, [](const MeshEntry& e) { return e.mesh; }, &DeleteMesh);
  release(
      targets_, [](const TargetEntry& e) { return e.target; },
      [this](TargetEntry& e) { DeleteTarget(e); });
}

// The destructor frees no GL names, so this has to run before the object goes. A later lookup
// simply builds again.
void GpuObjects::Release() {
  for (auto& [k, e] : meshes_) DeleteMesh(e);
  meshes_.clear();
  for (auto& [k, e] : targets_) DeleteTarget(e);
  targets_.clear();
}

}  // namespace engine::render
