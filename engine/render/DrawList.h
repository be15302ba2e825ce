#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Draw2DTypes.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Polyline.h"
#include "engine/render/RenderTarget.h"

namespace engine::render {

// The draw calls of the renderer and the 2D layer as plain data, one struct per call.
struct CameraCall {
  CameraData camera;
  bool depth_read_later = true;
};
struct MeshCall {
  MeshRef mesh;
  Mat4 model;
  MaterialData material;
  int sorting_order = 0;
  bool is_static = false;
  std::uint64_t revision = 0;  // the mesh's, as it was called
};
struct PolylineCall {
  PolylineData line;
  int sorting_order = 0;
  bool is_static = false;
};
struct EndCameraCall {};
// The screen cleared to black, for a frame without cameras.
struct ClearScreenCall {};
struct CanvasCall {
  RenderTargetRef target;  // none: the screen
};
struct ImageCall {
  Image2D image;
};
struct TextCall {
  TextBlock block;
};
struct ClipCall {
  Rect2D rect;
};
struct UnclipCall {};
struct EndCanvasCall {};

struct DrawCommand {
  template <typename T>
  DrawCommand(T c) : call(std::move(c)) {}  // NOLINT: any call is a command

  using Call = std::variant<CameraCall, MeshCall, PolylineCall, EndCameraCall, ClearScreenCall,
                            // The 2D layer's, from here on.
                            CanvasCall, ImageCall, TextCall, ClipCall, UnclipCall, EndCanvasCall>;
  Call call;
  static constexpr std::size_t kFirstTwoD = 5;
  static_assert(std::is_same_v<std::variant_alternative_t<kFirstTwoD, Call>, CanvasCall>);
  // Where the call can draw on the screen (GL pixels), once the frame is signed; none when
  // it was not signed (it adds nothing) or that is unknown.
  std::optional<PixelRect> box;

  // Whether the 2D layer draws it (the renderer draws the rest).
  bool two_d() const { return call.index() >= kFirstTwoD; }
  // Whether it ends a camera or a canvas, adding nothing by itself.
  bool ending() const {
    return std::holds_alternative<EndCameraCall>(call) ||
           std::holds_alternative<EndCanvasCall>(call);
  }
};

// The calls of one frame, in order, as the scene and UI passes made them: described first,
// then signed, then drawn (whole, in part or not at all) from this list.
class DrawList {
 public:
  void Clear();
  void Add(DrawCommand command);
  std::vector<DrawCommand>& commands() { return commands_; }
  const std::vector<DrawCommand>& commands() const { return commands_; }
  std::size_t size() const { return commands_.size(); }
  // True when a mesh changed after one of its calls was described (a quad fitted to each
  // camera's view as it draws): the list's calls no longer show what they showed then, and
  // the scene is to be drawn as its calls are made.
  bool meshes_changed() const;

 private:
  std::vector<DrawCommand> commands_;
};

}  // namespace engine::render
