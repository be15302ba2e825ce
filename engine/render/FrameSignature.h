#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Picture.h"
#include "engine/render/Camera.h"
#include "engine/render/Draw2DTypes.h"
#include "engine/render/DrawList.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Polyline.h"
#include "engine/render/RenderTarget.h"

namespace engine::render {

class TextRenderer;

// A 64-bit digest of everything one frame hands to the renderer and the 2D layer: the
// cameras, every mesh and line with its material, every image, text and clip, in the order
// of the calls. Two frames with the same digest look the same, so the second need not be
// drawn. Pictures and meshes count by identity and revision; the digest keeps a weak
// reference to each, so one that is gone (and maybe replaced by another at the same
// address) is noticed.
//
// A frame's calls are described first (a DrawList) and signed here before anything is
// drawn. Each call also keeps a digest of its own inputs and the screen pixels it can
// touch, so that a frame can be compared with the last drawn one call by call: Damage()
// gives the pixels where the two can differ, and each command of the list learns its own
// pixels (`DrawCommand::box`), so that drawing in part can leave out what lies elsewhere.
class FrameSignature {
 public:
  // One draw call: its kind, the digest of its inputs and where it can draw on the screen
  // (GL pixels, origin at the bottom left).
  struct Call {
    std::uint64_t kind = 0;
    std::uint64_t digest = 0;
    PixelRect box;
  };

  // Starts a frame's digest. The screen's size bounds where calls draw.
  void Begin(int screen_width, int screen_height);
  // Signs the commands of `list` in order and sets where each can draw; `text` measures
  // where texts put ink.
  void Sign(DrawList& list, TextRenderer& text);
  std::uint64_t value() const { return hash_; }
  // True when a camera of the frame drew into a render target.
  bool uses_targets() const { return uses_targets_; }

  // What was referenced while signing, for Alive() once this frame is the last drawn one.
  std::vector<std::weak_ptr<const void>>& held() { return held_; }
  // False when one of `held` is gone.
  static bool Alive(const std::vector<std::weak_ptr<const void>>& held);

  // The calls of this frame, in order.
  std::vector<Call>& calls() { return calls_; }
  // The screen pixels where this frame can look different from the frame whose calls are
  // `before`: every pixel a call that changed could touch, then or now. None when the two
  // do not compare call by call (calls added, removed or of another kind), or a picture or
  // canvas is drawn into: the whole screen is to be drawn then.
  std::optional<PixelRect> Damage(const std::vector<Call>& before) const;

  void Mix(std::uint64_t word);
  void Mix(float f);
  void Mix(std::string_view text);
  void Mix(const Color& c);

 private:
  // The calls' inputs. Each gives whether it signed a call (false: the call adds nothing
  // to the picture).
  bool Camera(const CameraData& camera);
  bool Mesh(const MeshRef& mesh, const Mat4& model, const MaterialData& material,
            int sorting_order);
  bool Polyline(const PolylineData& line, int sorting_order);
  bool Canvas(const RenderTargetRef& target);
  bool Image(const Image2D& image);
  // A text touches the rectangle its glyphs cover, which `text` measures (once for each
  // text as it is drawn: the rectangles are kept by the call's digest).
  bool Text(const TextBlock& block, TextRenderer& text);
  bool Clip(const Rect2D& rect);
  bool Unclip();

  // Starts signing a call of `kind`.
  void Open(std::uint64_t kind);
  void Mix(const MaterialData& material);
  void Mix(const PictureRef& picture);
  void Hold(const std::shared_ptr<const void>& ref);
  // Where the open call draws: the whole screen unless told better.
  void Touches(const PixelRect& box);
  // A canvas rectangle (origin at the top left) within the clip, as screen pixels.
  PixelRect OnScreen(const Rect2D& r) const;

  std::uint64_t hash_ = 0;
  bool uses_targets_ = false;
  std::vector<std::weak_ptr<const void>> held_;
  const void* last_held_ = nullptr;
  std::vector<Call> calls_;
  bool whole_screen_ = false;  // a call that cannot be placed (drawing into a target)
  int screen_width_ = 0, screen_height_ = 0;
  // The camera the meshes and lines are seen through, and the 2D layer's clips.
  Mat4 view_projection_;
  PixelRect view_;
  std::vector<PixelRect> clips_;
  // The ink of texts drawn lately, by call digest (canvas pixels, x, y, width, height).
  std::unordered_map<std::uint64_t, std::array<float, 4>> text_ink_;
};

}  // namespace engine::render
