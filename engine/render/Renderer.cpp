// The 3D pass: each camera's draws are queued (DrawQueue orders and batches them) and then
// drawn with GL, the static ones through the camera's StaticLayer where it holds.
#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/core/Log.h"
#include "engine/render/PixelReadback.h"
#include "engine/render/ScreenBounds.h"

namespace engine::render {

namespace {

// The fourth column is where the matrix puts the model's origin. QueueMesh measures an item's
// distance to this point, not to the middle of the mesh.
Vec3 Translation(const Mat4& m) { return {m.at(0, 3), m.at(1, 3), m.at(2, 3)}; }

}  // namespace

Renderer::~Renderer() { Release(); }

// Starts from nothing each time: a second call first releases what the earlier one made. `ready_`
// is set only once the GL objects exist, and the methods that draw or read return early without
// it.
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
  // The vertex array has to be bound before the rest: it records the element buffer and the
  // attribute layout, and the layout refers to the array buffer bound at that moment.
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

// Does nothing unless Init succeeded, so the destructor may follow an explicit call. The GL
// context must still be current here, as GL objects are deleted.
void Renderer::Release() {
  if (!ready_) return;
  objects_.Release();
  for (StaticLayer& layer : layers_) layer.Delete();
  layers_.clear();
  opacity_.Clear();
  if (stream_vao_ != 0) glDeleteVertexArrays(1, &stream_vao_);
  if (stream_vbo_ != 0) glDeleteBuffers(1, &stream_vbo_);
  if (stream_ibo_ != 0) glDeleteBuffers(1, &stream_ibo_);
  stream_vao_ = stream_vbo_ = stream_ibo_ = 0;
  textures_.Release();
  shaders_.Release();
  queue_.items().clear();
  in_camera_ = false;
  ready_ = false;
}

// Besides the counts this restarts the numbering of cameras, by which DrawStaticLayer finds each
// camera's layer.
void Renderer::BeginFrame() { stats_ = {}; }

// Damage is in screen pixels, so it cuts only rectangles on the screen; those of a render target
// come back whole. With damage 0,0 100x100, a view at 50,50 of 100x100 becomes 50,50 50x50.
PixelRect Renderer::Damaged(const PixelRect& r, bool on_screen) const {
  return damage_ && on_screen ? Intersect(r, *damage_) : r;
}

// A camera left open is drawn before the clean-up, because its waiting items still name textures
// and vertex arrays.
void Renderer::EndFrame() {
  if (!ready_) return;
  if (in_camera_) FinishCamera();
  objects_.ReleaseGone();
  opacity_.Prune();
  textures_.ReleaseUnused();
}

// A null target means the screen. The size goes out through `width` and `height`: StartCamera
// derives the viewport from it and ReadPixels the limits of the read.
void Renderer::BindTarget(const RenderTargetRef& target, int& width, int& height) {
  if (!target) {
    display_.BindScreen();
    width = display_.width();
    height = display_.height();
    return;
  }
  GpuObjects::TargetEntry* e = objects_.TargetFor(target);
  glBindFramebuffer(GL_FRAMEBUFFER, e->fbo);
  width = target->width();
  height = target->height();
}

void Renderer::BeginCamera(const CameraData& camera, bool depth_read_later) {
  Submit(CameraCall{camera, depth_read_later});
}

void Renderer::DrawMesh(const MeshRef& mesh, const Mat4& model, MaterialData material,
                        int sorting_order) {
  // The static flag is taken now and travels with the command, so changing `static_draws_` later
  // does not affect a command that is held.
  Submit(MeshCall{mesh, model, std::move(material), sorting_order, static_draws_, /*revision=*/0});
}

void Renderer::DrawPolyline(PolylineData line, int sorting_order) {
  Submit(PolylineCall{std::move(line), sorting_order, static_draws_});
}

void Renderer::EndCamera() { Submit(EndCameraCall{}); }

void Renderer::ClearScreen() { Submit(ClearScreenCall{}); }

// True means the held list took the command, which has then been moved from and must not be used
// again. False leaves it intact for the caller to apply at once.
bool Renderer::Record(DrawCommand& command) {
  if (held_) {
    held_->Add(std::move(command));
    return true;
  }
  if (!command.ending()) drawn_outside_ = true;
  return false;
}

void Renderer::Submit(DrawCommand command) {
  if (!Record(command)) Apply(command);
}

// Picks the handler by the type of call at compile time. A type without a branch here would
// compile and do nothing, so a new call needs its own branch. The command is only read, and its
// box matters just to meshes and polylines.
void Renderer::Apply(const DrawCommand& command) {
  std::visit(
      [&](const auto& call) {
        using T = std::decay_t<decltype(call)>;
        if constexpr (std::is_same_v<T, CameraCall>) {
          StartCamera(call.camera, call.depth_read_later);
        } else if constexpr (std::is_same_v<T, MeshCall>) {
          QueueMesh(call, command.box);
        } else if constexpr (std::is_same_v<T, PolylineCall>) {
          QueuePolyline(call, command.box);
        } else if constexpr (std::is_same_v<T, EndCameraCall>) {
          FinishCamera();
        } else if constexpr (std::is_same_v<T, ClearScreenCall>) {
          ClearScreenNow();
        }
      },
      command.call);
}

void Renderer::ClearScreenNow() {
  if (!ready_) return;
  // An open camera would otherwise draw its waiting items over the cleared screen later. Finishing
  // it also switches off its scissor, which would limit the clear to its view.
  if (in_camera_) FinishCamera();
  display_.BindScreen();
  glViewport(0, 0, display_.width(), display_.height());
  // A frame drawn in part keeps the rest of the screen.
  if (damage_) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(damage_->x, damage_->y, std::max(damage_->width, 0), std::max(damage_->height, 0));
  }
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (damage_) glDisable(GL_SCISSOR_TEST);
}

void Renderer::StartCamera(const CameraData& camera, bool depth_read_later) {
  if (!ready_) return;
  // The previous camera has to be flushed before any field below changes, since its waiting items
  // are drawn with its own `camera_`, `pending_clear_` and `depth_read_later_`.
  if (in_camera_) FinishCamera();
  depth_read_later_ = depth_read_later;
  in_camera_ = true;
  camera_ = camera;
  ++stats_.cameras;
  int tw = 0, th = 0;
  BindTarget(camera.target, tw, th);
  PixelRect view = ViewportPixels(camera, tw, th);
  glViewport(view.x, view.y, std::max(view.width, 0), std::max(view.height, 0));
  glEnable(GL_SCISSOR_TEST);
  // Damage narrows only the scissor. The viewport keeps the full view, so the geometry stays in
  // place and is merely cut.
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
  // A view without height takes an aspect of 1 instead of dividing by zero.
  const float aspect =
      view.height > 0 ? static_cast<float>(view.width) / static_cast<float>(view.height) : 1.0f;
  view_projection_ = ProjectionMatrix(camera, aspect) * ViewMatrix(camera);
  queue_.Clear();
}

// Fills in what follows from the material; the caller adds the matrix, the geometry, the distance
// and the box.
DrawItem Renderer::ItemFor(const MaterialData& material, int sorting_order, bool is_static) {
  DrawItem item;
  item.shader = &shaders_.Find(material.shader);
  item.blend = item.shader->blend;
  item.texture = item.shader->uses_texture ? textures_.Get(material.main_tex) : textures_.white();
  item.color = material.color;
  // An opaque shader blends after all when its colour or its picture lets something through: a
  // colour alpha of 0.5 turns kOpaque into kAlpha, which also stops the depth writes (see
  // ApplyBlend). Shaders that already blend keep their mode.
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
  item.is_static = is_static;
  // Keeps the period above zero: 0, a negative value or one that is not a number becomes 0.0001.
  item.dash_period = material.dash_period > 1e-4f ? material.dash_period : 1e-4f;
  item.dash_fill = Clamp01(material.dash_fill);
  item.sorting_order = sorting_order;
  // The place the item will take in the queue, 0 for the first. It is unique only while callers
  // push each item before they ask for the next.
  item.sequence = static_cast<std::uint32_t>(queue_.items().size());
  return item;
}

void Renderer::QueueMesh(const MeshCall& call, const std::optional<PixelRect>& box) {
  const MeshRef& mesh = call.mesh;
  const Mat4& model = call.model;
  if (!in_camera_ || !mesh) return;
  GpuObjects::MeshEntry* e = objects_.MeshFor(mesh);
  if (e->index_count == 0) return;
  DrawItem item = ItemFor(call.material, call.sorting_order, call.is_static);
  item.mvp = view_projection_ * model;
  item.vao = e->vao;
  item.index_count = e->index_count;
  item.distance = Distance(camera_.position, Translation(model));
  item.mesh = mesh;
  item.mesh_revision = e->revision;
  item.model = model;
  item.box = box;
  queue_.items().push_back(std::move(item));
}

// The ribbon faces the camera, so it is built here, once the camera is known, and appended to the
// stream that the camera's polylines share. Its vertices are in world space, which is why the
// item's matrix is the view projection alone.
void Renderer::QueuePolyline(const PolylineCall& call, const std::optional<PixelRect>& box) {
  if (!in_camera_) return;
  const PolylineData& line = call.line;
  std::vector<Vertex>& vertices = queue_.stream_vertices();
  std::vector<std::uint32_t>& indices = queue_.stream_indices();
  // The item draws just its own stretch of the stream: with 12 indices waiting, a line of three
  // distinct points adds two segments of 6, giving a first index of 12 and a count of 12.
  const auto first = static_cast<std::uint32_t>(indices.size());
  const size_t first_vertex = vertices.size();
  const Vec3 forward = camera_.rotation * Vec3{0, 0, 1};
  BuildRibbon(line, camera_.position, forward, camera_.orthographic, vertices, indices);
  const auto count = static_cast<std::uint32_t>(indices.size()) - first;
  // Fewer than two distinct points add nothing. Leaving here also keeps the mean below from
  // dividing by zero.
  if (count == 0) return;
  DrawItem item = ItemFor(line.material, call.sorting_order, call.is_static);
  item.mvp = view_projection_;
  item.first_index = first;
  item.index_count = count;
  Vec3 centre;
  // The mean of the ribbon's corners. Inner points count twice, as each segment has its own four
  // vertices.
  for (size_t i = first_vertex; i < vertices.size(); ++i) centre += vertices[i].position;
  centre = centre / static_cast<float>(vertices.size() - first_vertex);
  item.distance = Distance(camera_.position, centre);
  item.box = box;
  queue_.items().push_back(item);
}

// Blended draws are tested against depth but do not write it, so they never hide what is drawn
// after them. Less-or-equal lets a later draw at exactly the same depth show.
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
      // Adds colour scaled by its alpha, so 0.5 at alpha 0.5 adds 0.25, and leaves the target's
      // own alpha as it was.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      glDepthMask(GL_FALSE);
      break;
  }
}

void Renderer::ClearPending() {
  if (pending_clear_ == 0) return;
  const Color& c = camera_.clear_color;
  glClearColor(c.r, c.g, c.b, c.a);
  // A clear obeys the write masks, and a blended draw leaves the depth mask off, so both are
  // opened first. The scissor still confines the clear to the camera's view.
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(pending_clear_);
  pending_clear_ = 0;
}

void Renderer::FinishCamera() {
  if (!in_camera_) return;
  Flush();
  in_camera_ = false;
  glDisable(GL_SCISSOR_TEST);
}

// Draws all that the camera queued. After sorting, items [0, layered) go through the static layer
// and the rest are drawn over them. The stream is uploaded once the queue is final, as anything
// added later would not reach the GPU.
void Renderer::Flush() {
  std::vector<DrawItem>& items = queue_.items();
  if (items.empty()) {
    // A camera without draws still clears its view.
    ClearPending();
    return;
  }
  queue_.Sort();
  const std::size_t layered = queue_.LayerItemsFirst(camera_.clear == CameraData::Clear::kColor);
  queue_.BatchSmallMeshes(layered, view_projection_);
  UploadStream();
  if (layered > 0) DrawStaticLayer(layered);
  // Does the clear only if the layer step has not already done it or made it needless; it must
  // come before the remaining items.
  ClearPending();
  DrawItems(layered, items.size(), /*in_damage=*/true);
  glBindVertexArray(0);
  // Blended items leave depth writes off, which would make a later depth clear do nothing.
  glDepthMask(GL_TRUE);
  items.clear();
}

void Renderer::UploadStream() {
  const std::vector<Vertex>& vertices = queue_.stream_vertices();
  const std::vector<std::uint32_t>& indices = queue_.stream_indices();
  if (vertices.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, stream_vbo_);
  // Each upload replaces the buffer's storage, so the size may differ from camera to camera, and
  // draws already issued keep the data they were given.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
               vertices.data(), GL_STREAM_DRAW);
  // The element buffer binding belongs to the VAO.
  glBindVertexArray(stream_vao_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
               GL_STREAM_DRAW);
}

PixelRect Renderer::CameraView() const {
  if (camera_.target)
    return ViewportPixels(camera_, camera_.target->width(), camera_.target->height());
  return ViewportPixels(camera_, display_.width(), display_.height());
}

// The layer belongs to the camera's place in the frame: StartCamera has already counted it, so the
// first camera uses layer 0. Cameras that change order between frames therefore meet each other's
// layers.
void Renderer::DrawStaticLayer(std::size_t count) {
  const auto index = static_cast<std::size_t>(std::max(stats_.cameras - 1, 0));
  if (layers_.size() <= index) layers_.resize(index + 1);
  StaticLayer& layer = layers_[index];
  switch (layer.Decide(CameraView(), camera_.clear_color, queue_.items(), count)) {
    case StaticLayer::Use::kNone:
      return;
    case StaticLayer::Use::kReuse:
      BlitLayer(layer, count);
      ++stats_.layer_reuses;
      return;
    case StaticLayer::Use::kDrawStraight:
      ClearPending();
      DrawItems(0, count);
      return;
    case StaticLayer::Use::kBuild:
      break;
  }
  int tw = 0, th = 0;
  // If the layer cannot be built, the camera's target is bound again and the items are drawn
  // straight into it, after the clear.
  if (!layer.BeginBuild(camera_.clear_color)) {
    BindTarget(camera_.target, tw, th);
    ClearPending();
    DrawItems(0, count);
    return;
  }
  DrawItems(0, count);
  BindTarget(camera_.target, tw, th);
  const PixelRect& view = layer.view();
  // Viewport and scissor do not come back with the framebuffer binding, so they are set again for
  // the camera before the layer is copied and the other items drawn.
  glViewport(view.x, view.y, view.width, view.height);
  const PixelRect cut = Damaged(view, !camera_.target);
  glScissor(cut.x, cut.y, std::max(cut.width, 0), std::max(cut.height, 0));
  layer.FinishBuild();
  ++stats_.layer_builds;
  BlitLayer(layer, count);
}

void Renderer::BlitLayer(const StaticLayer& layer, std::size_t count) {
  // One copy of the layer into the view (of a frame drawn in part, only that part), the
  // camera's framebuffer staying bound for drawing.
  pending_clear_ = 0;  // every pixel drawn is replaced
  const std::optional<std::vector<PixelRect>> depth = DepthParts(count);
  layer.Blit(Damaged(layer.view(), !camera_.target), depth ? &*depth : nullptr);
  int tw = 0, th = 0;
  BindTarget(camera_.target, tw, th);
}

// The screen areas where the items from `first_moving` on will need depth. No value means that the
// areas cannot be told, as when one item has no box; an empty list means that nothing is left to
// draw.
std::optional<std::vector<PixelRect>> Renderer::DepthParts(std::size_t first_moving) const {
  // Off the screen the items' boxes are not known to be in the target's pixels.
  if (depth_read_later_ || camera_.target) return std::nullopt;
  const std::vector<DrawItem>& items = queue_.items();
  std::vector<PixelRect> parts;
  for (std::size_t i = first_moving; i < items.size(); ++i) {
    if (!items[i].box) return std::nullopt;
    // A pixel of margin against rounding at the box's edges.
    const PixelRect& b = *items[i].box;
    // A box at 10,10 of 20x20 becomes 9,9 of 22x22.
    PixelRect grown{b.x - 1, b.y - 1, b.width + 2, b.height + 2};
    // Boxes that overlap become one, so that no pixel is copied twice.
    for (auto it = parts.begin(); it != parts.end();) {
      if (Empty(Intersect(*it, grown))) {
        ++it;
      } else {
        grown = Union(grown, *it);
        parts.erase(it);
        // The erase invalidates the iterator, and the grown box may now reach parts that were
        // already passed, so the search restarts. It ends because each merge removes a part.
        it = parts.begin();
      }
    }
    parts.push_back(grown);
  }
  // Past a few copies one over all of them costs less than each on its own.
  constexpr std::size_t kMostCopies = 16;
  // With 17 parts a single rectangle round all of them is returned; 16 stay apart.
  if (parts.size() > kMostCopies) {
    PixelRect all = parts.front();
    for (const PixelRect& p : parts) all = Union(all, p);
    parts.assign(1, all);
  }
  return parts;
}

// Draws items [first, last) in queue order. Only matrix, colour and dash values are set for every
// item drawn; program, blending, texture and vertex array are set when they change.
void Renderer::DrawItems(std::size_t first, std::size_t last, bool in_damage) {
  glActiveTexture(GL_TEXTURE0);
  // What the last item set, so that a run of like items sets each state once.
  unsigned program = 0, texture = 0, vao = 0;
  std::optional<BlendMode> blend;
  const bool cut = in_damage && damage_ && !camera_.target;
  for (std::size_t i = first; i < last; ++i) {
    const DrawItem& item = queue_.items()[i];
    // Skips items wholly outside the damage. One without a box might touch it, so it is drawn.
    if (cut && item.box && Empty(Intersect(*item.box, *damage_))) continue;
    const Shader& s = *item.shader;
    if (s.program != program) {
      glUseProgram(s.program);
      glUniform1i(s.texture_location, 0);
      program = s.program;
    }
    // `blend` starts without a value, which differs from every mode, so the first item drawn sets
    // the state whatever was left from before.
    if (blend != item.blend) ApplyBlend(item.blend, true);
    blend = item.blend;
    if (s.depth_only) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glUniformMatrix4fv(s.mvp_location, 1, GL_FALSE, item.mvp.m);
    glUniform4f(s.color_location, item.color.r, item.color.g, item.color.b, item.color.a);
    if (s.dashed) {
      glUniform1f(s.dash_period_location, item.dash_period);
      glUniform1f(s.dash_fill_location, item.dash_fill);
    }
    if (std::exchange(texture, item.texture) != item.texture)
      glBindTexture(GL_TEXTURE_2D, item.texture);
    // Items without a vertex array of their own, such as polylines, draw from the stream.
    const unsigned item_vao = item.vao != 0 ? item.vao : stream_vao_;
    if (std::exchange(vao, item_vao) != item_vao) glBindVertexArray(item_vao);
    // The offset is in bytes: a first index of 12 starts at byte 48.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(item.index_count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(item.first_index * sizeof(std::uint32_t)));
    // Colour writes come back at once, as the next item may use a shader that needs them.
    if (s.depth_only) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    CountDraw(item.index_count / 3);
  }
}

// Finishes an open camera first so that its draws are in the pixels. Commands still held in a list
// have not been applied and do not show. The target read stays bound afterwards.
Picture Renderer::ReadPixels(PixelRect rect, const RenderTargetRef& target) {
  if (!ready_) return {};
  if (in_camera_) FinishCamera();
  int tw = 0, th = 0;
  BindTarget(target, tw, th);
  return ReadBoundPixels(rect, tw, th);
}

bool Renderer::CompressTexture(const PictureRef& picture, bool high_quality) {
  if (!ready_) return false;
  return textures_.Compress(picture, high_quality);
}

}  // namespace engine::render
