#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>

#include "engine/core/Log.h"

namespace engine::render {

namespace {

Vec3 Translation(const Mat4& m) { return {m.at(0, 3), m.at(1, 3), m.at(2, 3)}; }

}  // namespace

Renderer::~Renderer() { Release(); }

bool Renderer::Init() {
  Release();
  if (!display_.is_open()) {
    LogError("render: the renderer needs an open display");
    return false;
  }
  if (!shaders_.Init()) return false;
  textures_.Init();
  glGenVertexArrays(1, &stream_vao_);
  glGenBuffers(1, &stream_vbo_);
  glGenBuffers(1, &stream_ibo_);
  glBindVertexArray(stream_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, stream_vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_ibo_);
  SetVertexLayout();
  glBindVertexArray(0);
  ready_ = true;
  if (!textures_.dxt_supported())
    Log("render: GL has no S3TC; texture compression is switched off");
  return true;
}

void Renderer::Release() {
  if (!ready_) return;
  for (auto& [k, e] : meshes_) DeleteMesh(e);
  meshes_.clear();
  for (auto& [k, e] : targets_) DeleteTarget(e);
  targets_.clear();
  if (stream_vao_ != 0) glDeleteVertexArrays(1, &stream_vao_);
  if (stream_vbo_ != 0) glDeleteBuffers(1, &stream_vbo_);
  if (stream_ibo_ != 0) glDeleteBuffers(1, &stream_ibo_);
  stream_vao_ = stream_vbo_ = stream_ibo_ = 0;
  textures_.Release();
  shaders_.Release();
  items_.clear();
  in_camera_ = false;
  ready_ = false;
}

void Renderer::BeginFrame() { stats_ = {}; }

void Renderer::EndFrame() {
  if (!ready_) return;
  if (in_camera_) EndCamera();
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.mesh.expired()) {
      DeleteMesh(it->second);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = targets_.begin(); it != targets_.end();) {
    if (it->second.target.expired()) {
      DeleteTarget(it->second);
      it = targets_.erase(it);
    } else {
      ++it;
    }
  }
  textures_.ReleaseUnused();
}

void Renderer::DeleteMesh(MeshEntry& e) {
  if (e.vao != 0) glDeleteVertexArrays(1, &e.vao);
  if (e.vbo != 0) glDeleteBuffers(1, &e.vbo);
  if (e.ibo != 0) glDeleteBuffers(1, &e.ibo);
  e.vao = e.vbo = e.ibo = 0;
}

void Renderer::DeleteTarget(TargetEntry& e) {
  textures_.RemoveExternal(e.picture);
  if (e.fbo != 0) glDeleteFramebuffers(1, &e.fbo);
  if (e.texture != 0) glDeleteTextures(1, &e.texture);
  if (e.depth != 0) glDeleteRenderbuffers(1, &e.depth);
  e.fbo = e.texture = e.depth = 0;
}

Renderer::MeshEntry* Renderer::MeshFor(const MeshRef& mesh) {
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end() && it->second.mesh.expired()) {
    DeleteMesh(it->second);
    meshes_.erase(it);
    it = meshes_.end();
  }
  if (it != meshes_.end() && it->second.revision == mesh->revision && it->second.vao != 0)
    return &it->second;
  MeshEntry& e = meshes_[mesh.get()];
  const bool fresh = e.vao == 0;
  e.mesh = mesh;
  e.revision = mesh->revision;
  if (!mesh->Valid()) {
    if (fresh || e.index_count != 0)
      Log("render: mesh with " + std::to_string(mesh->positions.size()) + " positions and " +
          std::to_string(mesh->indices.size()) + " indices is malformed; not drawn");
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
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  if (fresh) SetVertexLayout();
  glBindVertexArray(0);
  e.index_count = static_cast<std::uint32_t>(mesh->indices.size());
  return &e;
}

Renderer::TargetEntry* Renderer::TargetFor(const RenderTargetRef& target) {
  auto it = targets_.find(target.get());
  if (it != targets_.end() && !it->second.target.expired()) return &it->second;
  if (it != targets_.end()) {
    DeleteTarget(it->second);
    targets_.erase(it);
  }
  TargetEntry& e = targets_[target.get()];
  e.target = target;
  e.picture = target->texture().get();
  glGenTextures(1, &e.texture);
  glBindTexture(GL_TEXTURE_2D, e.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, target->width(), target->height(), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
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
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  textures_.AddExternal(target->texture(), e.texture);
  return &e;
}

void Renderer::BindTarget(const RenderTargetRef& target, int& width, int& height) {
  if (!target) {
    display_.BindScreen();
    width = display_.width();
    height = display_.height();
    return;
  }
  TargetEntry* e = TargetFor(target);
  glBindFramebuffer(GL_FRAMEBUFFER, e->fbo);
  width = target->width();
  height = target->height();
}

void Renderer::BeginCamera(const CameraData& camera) {
  if (signature_ && signature_->Camera(camera)) return;
  if (!ready_) return;
  if (in_camera_) EndCamera();
  in_camera_ = true;
  camera_ = camera;
  ++stats_.cameras;
  int tw = 0, th = 0;
  BindTarget(camera.target, tw, th);
  PixelRect view = ViewportPixels(camera, tw, th);
  glViewport(view.x, view.y, std::max(view.width, 0), std::max(view.height, 0));
  glEnable(GL_SCISSOR_TEST);
  glScissor(view.x, view.y, std::max(view.width, 0), std::max(view.height, 0));
  GLbitfield clear = 0;
  if (camera.clear == CameraData::Clear::kColor) {
    const Color& c = camera.clear_color;
    glClearColor(c.r, c.g, c.b, c.a);
    clear |= GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  } else if (camera.clear == CameraData::Clear::kDepthOnly) {
    clear |= GL_DEPTH_BUFFER_BIT;
  }
  if (clear != 0) {
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(clear);
  }
  const float aspect =
      view.height > 0 ? static_cast<float>(view.width) / static_cast<float>(view.height) : 1.0f;
  view_projection_ = ProjectionMatrix(camera, aspect) * ViewMatrix(camera);
  items_.clear();
  stream_vertices_.clear();
  stream_indices_.clear();
}

Renderer::DrawItem Renderer::ItemFor(const MaterialData& material, int sorting_order) {
  DrawItem item;
  item.shader = &shaders_.Find(material.shader);
  item.blend = item.shader->blend;
  item.texture = item.shader->uses_texture ? textures_.Get(material.main_tex) : textures_.white();
  item.color = material.color;
  if (item.blend == BlendMode::kOpaque) {
    const bool textured_alpha =
        item.shader->uses_texture && material.main_tex && material.main_tex->alpha;
    if (material.color.a < 1.0f || textured_alpha) item.blend = BlendMode::kAlpha;
  }
  item.dash_period = material.dash_period > 1e-4f ? material.dash_period : 1e-4f;
  item.dash_fill = Clamp01(material.dash_fill);
  item.sorting_order = sorting_order;
  item.sequence = static_cast<std::uint32_t>(items_.size());
  return item;
}

void Renderer::DrawMesh(const MeshRef& mesh, const Mat4& model, const MaterialData& material,
                        int sorting_order) {
  if (signature_ && signature_->Mesh(mesh, model, material, sorting_order)) return;
  if (!in_camera_ || !mesh) return;
  MeshEntry* e = MeshFor(mesh);
  if (e->index_count == 0) return;
  DrawItem item = ItemFor(material, sorting_order);
  item.mvp = view_projection_ * model;
  item.vao = e->vao;
  item.index_count = e->index_count;
  item.distance = Distance(camera_.position, Translation(model));
  items_.push_back(item);
}

void Renderer::DrawPolyline(const PolylineData& line, int sorting_order) {
  if (signature_ && signature_->Polyline(line, sorting_order)) return;
  if (!in_camera_) return;
  const auto first = static_cast<std::uint32_t>(stream_indices_.size());
  const size_t first_vertex = stream_vertices_.size();
  const Vec3 forward = camera_.rotation * Vec3{0, 0, 1};
  BuildRibbon(line, camera_.position, forward, camera_.orthographic, stream_vertices_,
              stream_indices_);
  const auto count = static_cast<std::uint32_t>(stream_indices_.size()) - first;
  if (count == 0) return;
  DrawItem item = ItemFor(line.material, sorting_order);
  item.mvp = view_projection_;
  item.first_index = first;
  item.index_count = count;
  Vec3 centre;
  for (size_t i = first_vertex; i < stream_vertices_.size(); ++i)
    centre += stream_vertices_[i].position;
  centre = centre / static_cast<float>(stream_vertices_.size() - first_vertex);
  item.distance = Distance(camera_.position, centre);
  items_.push_back(item);
}

void Renderer::ApplyBlend(BlendMode blend, bool depth) {
  if (depth) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  switch (blend) {
    case BlendMode::kOpaque:
      glDisable(GL_BLEND);
      glDepthMask(depth ? GL_TRUE : GL_FALSE);
      break;
    case BlendMode::kAlpha:
      glEnable(GL_BLEND);
      // Alpha accumulates too, so a render target keeps a usable coverage channel.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      break;
    case BlendMode::kAdditive:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      glDepthMask(GL_FALSE);
      break;
  }
}

void Renderer::EndCamera() {
  if (signature_ && signature_->Passive()) return;
  if (!in_camera_) return;
  Flush();
  in_camera_ = false;
  glDisable(GL_SCISSOR_TEST);
}

void Renderer::Flush() {
  if (items_.empty()) return;
  if (!stream_vertices_.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, stream_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stream_vertices_.size() * sizeof(Vertex)),
                 stream_vertices_.data(), GL_STREAM_DRAW);
    // The element buffer binding belongs to the VAO.
    glBindVertexArray(stream_vao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(stream_indices_.size() * sizeof(std::uint32_t)),
                 stream_indices_.data(), GL_STREAM_DRAW);
  }
  std::stable_sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
    const bool ab = a.blend != BlendMode::kOpaque, bb = b.blend != BlendMode::kOpaque;
    if (ab != bb) return !ab;
    if (a.sorting_order != b.sorting_order) return a.sorting_order < b.sorting_order;
    if (ab && a.distance != b.distance) return a.distance > b.distance;
    return a.sequence < b.sequence;
  });
  glActiveTexture(GL_TEXTURE0);
  unsigned program = 0;
  for (const DrawItem& item : items_) {
    const Shader& s = *item.shader;
    if (s.program != program) {
      glUseProgram(s.program);
      glUniform1i(s.texture_location, 0);
      program = s.program;
    }
    ApplyBlend(item.blend, true);
    if (s.depth_only) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glUniformMatrix4fv(s.mvp_location, 1, GL_FALSE, item.mvp.m);
    glUniform4f(s.color_location, item.color.r, item.color.g, item.color.b, item.color.a);
    if (s.dashed) {
      glUniform1f(s.dash_period_location, item.dash_period);
      glUniform1f(s.dash_fill_location, item.dash_fill);
    }
    glBindTexture(GL_TEXTURE_2D, item.texture);
    glBindVertexArray(item.vao != 0 ? item.vao : stream_vao_);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(item.index_count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(item.first_index * sizeof(std::uint32_t)));
    if (s.depth_only) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    CountDraw(item.index_count / 3);
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  items_.clear();
}

Picture Renderer::ReadPixels(PixelRect rect, const RenderTargetRef& target) {
  Picture out;
  if (!ready_) return out;
  if (in_camera_) EndCamera();
  int tw = 0, th = 0;
  BindTarget(target, tw, th);
  const int x0 = std::clamp(rect.x, 0, tw), y0 = std::clamp(rect.y, 0, th);
  const int x1 = std::clamp(rect.x + std::max(rect.width, 0), 0, tw);
  const int y1 = std::clamp(rect.y + std::max(rect.height, 0), 0, th);
  if (x1 <= x0 || y1 <= y0) {
    Log("render: read-back of " + std::to_string(rect.width) + "x" + std::to_string(rect.height) +
        " at " + std::to_string(rect.x) + "," + std::to_string(rect.y) + " lies outside the " +
        std::to_string(tw) + "x" + std::to_string(th) + " buffer");
    return out;
  }
  out = Picture(x1 - x0, y1 - y0);
  out.bottom_up = true;
  out.alpha = false;
  out.name = "read-back";
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(x0, y0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  out.revision = 1;
  return out;
}

bool Renderer::CompressTexture(const PictureRef& picture, bool high_quality) {
  if (!ready_) return false;
  return textures_.Compress(picture, high_quality);
}

}  // namespace engine::render
