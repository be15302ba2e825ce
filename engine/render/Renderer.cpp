#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>

#include "engine/core/Log.h"
#include "engine/render/ScreenBounds.h"

namespace engine::render {

namespace {

Vec3 Translation(const Mat4& m) { return {m.at(0, 3), m.at(1, 3), m.at(2, 3)}; }

bool SameMatrix(const Mat4& a, const Mat4& b) {
  return std::equal(std::begin(a.m), std::end(a.m), std::begin(b.m));
}

// Meshes up to this many vertices are batched; larger ones keep their own buffers.
constexpr std::size_t kBatchVertices = 64;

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
  for (StaticLayer& layer : layers_) DeleteLayer(layer);
  layers_.clear();
  opacity_.clear();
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

PixelRect Renderer::Damaged(const PixelRect& r, bool on_screen) const {
  return damage_ && on_screen ? Intersect(r, *damage_) : r;
}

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
  std::erase_if(opacity_, [](const auto& entry) { return entry.second.picture.expired(); });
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

void Renderer::DeleteLayer(StaticLayer& layer) {
  if (layer.fbo != 0) glDeleteFramebuffers(1, &layer.fbo);
  if (layer.color != 0) glDeleteRenderbuffers(1, &layer.color);
  if (layer.depth != 0) glDeleteRenderbuffers(1, &layer.depth);
  layer = {};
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
  const PixelRect cut = Damaged(view, !camera.target);
  glScissor(cut.x, cut.y, std::max(cut.width, 0), std::max(cut.height, 0));
  // The clear waits for the camera's draws: a static layer copied over the whole view
  // makes it needless.
  pending_clear_ = 0;
  if (camera.clear == CameraData::Clear::kColor) {
    pending_clear_ = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  } else if (camera.clear == CameraData::Clear::kDepthOnly) {
    pending_clear_ = GL_DEPTH_BUFFER_BIT;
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
        item.shader->uses_texture && material.main_tex && !PictureIsOpaque(material.main_tex);
    if (material.color.a < 1.0f || textured_alpha) item.blend = BlendMode::kAlpha;
  }
  if (item.shader->uses_texture && material.main_tex) {
    item.picture = material.main_tex;
    item.picture_revision = material.main_tex->revision;
  }
  // White sampled is the colour alone.
  if (item.texture == textures_.white() && item.shader->untextured)
    item.shader = item.shader->untextured;
  item.is_static = static_draws_;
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
  item.mesh = mesh;
  item.mesh_revision = e->revision;
  item.model = model;
  if (signature_) item.box = signature_->LastCallBox();
  items_.push_back(std::move(item));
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
  if (signature_) item.box = signature_->LastCallBox();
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

void Renderer::ClearPending() {
  if (pending_clear_ == 0) return;
  const Color& c = camera_.clear_color;
  glClearColor(c.r, c.g, c.b, c.a);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(pending_clear_);
  pending_clear_ = 0;
}

void Renderer::EndCamera() {
  if (signature_ && signature_->Passive()) return;
  if (!in_camera_) return;
  Flush();
  in_camera_ = false;
  glDisable(GL_SCISSOR_TEST);
}

bool Renderer::LayerKey::operator==(const LayerKey& o) const {
  auto same = [](const auto& a, const auto& b) { return !a.owner_before(b) && !b.owner_before(a); };
  return shader == o.shader && texture == o.texture && vao == o.vao && same(picture, o.picture) &&
         same(mesh, o.mesh) && picture_revision == o.picture_revision &&
         mesh_revision == o.mesh_revision && index_count == o.index_count && color == o.color &&
         SameMatrix(mvp, o.mvp);
}

bool Renderer::LayerSignature::operator==(const LayerSignature& o) const {
  return view.x == o.view.x && view.y == o.view.y && view.width == o.view.width &&
         view.height == o.view.height && clear == o.clear && items == o.items;
}

bool Renderer::PictureIsOpaque(const PictureRef& picture) {
  // No alpha channel: opaque. Otherwise the alpha of every pixel is read once per revision
  // of the picture; a single one below 255 makes it blend.
  if (!picture->alpha) return true;
  Opacity& o = opacity_[picture.get()];
  if (o.picture.lock() != picture || o.revision != picture->revision) {
    o.picture = picture;
    o.revision = picture->revision;
    o.opaque = !picture->rgba.empty();
    for (std::size_t i = 3; i < picture->rgba.size() && o.opaque; i += 4)
      o.opaque = picture->rgba[i] == 255;
  }
  return o.opaque;
}

void Renderer::Flush() {
  if (items_.empty()) {
    ClearPending();
    return;
  }
  SortItems();
  const std::size_t layered = LayerItemsFirst();
  BatchSmallMeshes(layered);
  UploadStream();
  if (layered > 0) DrawStaticLayer(layered);
  ClearPending();
  DrawItems(layered, items_.size(), /*in_damage=*/true);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  items_.clear();
}

void Renderer::SortItems() {
  std::stable_sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
    const bool ab = a.blend != BlendMode::kOpaque, bb = b.blend != BlendMode::kOpaque;
    if (ab != bb) return !ab;
    if (a.sorting_order != b.sorting_order) return a.sorting_order < b.sorting_order;
    if (ab) {
      if (a.distance != b.distance) return a.distance > b.distance;
    } else {
      // What only writes depth hides what is behind it, so it goes before what it hides.
      if (a.shader->depth_only != b.shader->depth_only) return a.shader->depth_only;
      // What never moves goes first, whether it comes from the static layer or not, so
      // that surfaces at the same depth settle the same way either way.
      if (a.is_static != b.is_static) return a.is_static;
      if (a.distance != b.distance) return a.distance < b.distance;
    }
    return a.sequence < b.sequence;
  });
}

std::size_t Renderer::LayerItemsFirst() {
  // The layer goes under everything else of the camera, so it holds only what draws the
  // same whenever it is drawn among the opaque items: opaque meshes, with no moving
  // depth-only draw that would have to come before them.
  if (camera_.clear != CameraData::Clear::kColor) return 0;
  auto in_layer = [](const DrawItem& item) {
    return item.is_static && item.blend == BlendMode::kOpaque && item.vao != 0 &&
           !item.shader->depth_only;
  };
  bool any = false;
  for (const DrawItem& item : items_) {
    if (item.shader->depth_only && !item.is_static) return 0;
    any = any || in_layer(item);
  }
  if (!any) return 0;
  auto end = std::stable_partition(items_.begin(), items_.end(), in_layer);
  return static_cast<std::size_t>(end - items_.begin());
}

void Renderer::BatchSmallMeshes(std::size_t first) {
  auto batchable = [](const DrawItem& item) {
    return item.mesh && item.vao != 0 && item.mesh->revision == item.mesh_revision &&
           item.mesh->positions.size() <= kBatchVertices && !item.shader->depth_only;
  };
  auto same = [](const DrawItem& a, const DrawItem& b) {
    return a.shader == b.shader && a.blend == b.blend && a.texture == b.texture &&
           a.color == b.color && a.sorting_order == b.sorting_order;
  };
  std::size_t out = first;
  for (std::size_t i = first; i < items_.size();) {
    std::size_t j = i + 1;
    if (batchable(items_[i])) {
      while (j < items_.size() && batchable(items_[j]) && same(items_[i], items_[j])) ++j;
    }
    if (j - i >= 2) {
      // One streamed draw of the run, each mesh moved to its place on the CPU; the run
      // keeps its order, so blended meshes still go from far to near.
      DrawItem batch = items_[i];
      batch.first_index = static_cast<std::uint32_t>(stream_indices_.size());
      batch.vao = 0;
      batch.mvp = view_projection_;
      batch.mesh = nullptr;
      for (std::size_t k = i; k < j; ++k) {
        batch.box = batch.box && items_[k].box ? std::optional(Union(*batch.box, *items_[k].box))
                                               : std::nullopt;
        const Mesh& mesh = *items_[k].mesh;
        const auto base = static_cast<std::uint32_t>(stream_vertices_.size());
        for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
          Vertex vertex;
          vertex.position = items_[k].model.MultiplyPoint(mesh.positions[v]);
          if (!mesh.uvs.empty()) vertex.uv = mesh.uvs[v];
          stream_vertices_.push_back(vertex);
        }
        for (std::uint32_t index : mesh.indices) stream_indices_.push_back(base + index);
      }
      batch.index_count = static_cast<std::uint32_t>(stream_indices_.size()) - batch.first_index;
      items_[out++] = std::move(batch);
    } else {
      for (std::size_t k = i; k < j; ++k) items_[out++] = std::move(items_[k]);
    }
    i = j;
  }
  items_.resize(out);
}

void Renderer::UploadStream() {
  if (stream_vertices_.empty()) return;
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

PixelRect Renderer::CameraView() const {
  if (camera_.target)
    return ViewportPixels(camera_, camera_.target->width(), camera_.target->height());
  return ViewportPixels(camera_, display_.width(), display_.height());
}

void Renderer::DrawStaticLayer(std::size_t count) {
  const auto index = static_cast<std::size_t>(std::max(stats_.cameras - 1, 0));
  if (layers_.size() <= index) layers_.resize(index + 1);
  StaticLayer& layer = layers_[index];
  LayerSignature now;
  now.view = CameraView();
  if (now.view.width <= 0 || now.view.height <= 0) return;
  now.clear = camera_.clear_color;
  now.items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const DrawItem& item = items_[i];
    now.items.push_back({item.shader, item.texture, item.vao, item.picture, item.mesh,
                         item.picture_revision, item.mesh_revision, item.index_count, item.color,
                         item.mvp});
  }
  if (layer.built && layer.drawn == now) {
    BlitLayer(layer, now.view);
    ++stats_.layer_reuses;
    return;
  }
  // While the camera or a static item changes from frame to frame, the items are drawn
  // straight into the view; the layer is made once they have held still for a frame.
  if (!(layer.last == now)) {
    layer.last = std::move(now);
    layer.built = false;
    ClearPending();
    DrawItems(0, count);
    return;
  }
  const int w = now.view.width, h = now.view.height;
  if (layer.fbo == 0 || layer.width != w || layer.height != h) {
    DeleteLayer(layer);
    glGenRenderbuffers(1, &layer.color);
    glBindRenderbuffer(GL_RENDERBUFFER, layer.color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    // The screen's and render targets' depth format, so the depth copies across.
    glGenRenderbuffers(1, &layer.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, layer.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &layer.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, layer.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, layer.color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              layer.depth);
    layer.width = w;
    layer.height = h;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      LogError("render: the static layer " + std::to_string(w) + "x" + std::to_string(h) +
               " is incomplete; drawing without it");
      DeleteLayer(layer);
      int tw = 0, th = 0;
      BindTarget(camera_.target, tw, th);
      ClearPending();
      DrawItems(0, count);
      return;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, layer.fbo);
  glViewport(0, 0, w, h);
  glScissor(0, 0, w, h);
  const Color& c = camera_.clear_color;
  glClearColor(c.r, c.g, c.b, c.a);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawItems(0, count);
  int tw = 0, th = 0;
  BindTarget(camera_.target, tw, th);
  glViewport(now.view.x, now.view.y, w, h);
  const PixelRect cut = Damaged(now.view, !camera_.target);
  glScissor(cut.x, cut.y, std::max(cut.width, 0), std::max(cut.height, 0));
  layer.drawn = std::move(now);
  layer.built = true;
  ++stats_.layer_builds;
  BlitLayer(layer, layer.drawn.view);
}

void Renderer::BlitLayer(const StaticLayer& layer, const PixelRect& view) {
  // One copy of the layer into the view (of a frame drawn in part, only that part), the
  // camera's framebuffer staying bound for drawing. Same formats, same size, every channel
  // (stencil too, though nothing uses it) and no scissor: a copy of the bytes, so depth
  // comes back exactly as it was drawn (a converting copy may round it, and surfaces that
  // touch would meet differently).
  pending_clear_ = 0;  // every pixel drawn is replaced
  const PixelRect part = Damaged(view, !camera_.target);
  const int x0 = part.x - view.x, y0 = part.y - view.y;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, layer.fbo);
  glDisable(GL_SCISSOR_TEST);
  if (part.width > 0 && part.height > 0)
    glBlitFramebuffer(x0, y0, x0 + part.width, y0 + part.height, part.x, part.y,
                      part.x + part.width, part.y + part.height,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                      GL_NEAREST);
  glEnable(GL_SCISSOR_TEST);
  int tw = 0, th = 0;
  BindTarget(camera_.target, tw, th);
}

void Renderer::DrawItems(std::size_t first, std::size_t last, bool in_damage) {
  glActiveTexture(GL_TEXTURE0);
  unsigned program = 0;
  const bool cut = in_damage && damage_ && !camera_.target;
  for (std::size_t i = first; i < last; ++i) {
    const DrawItem& item = items_[i];
    if (cut && item.box && Empty(Intersect(*item.box, *damage_))) continue;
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
