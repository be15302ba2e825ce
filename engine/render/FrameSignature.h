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
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Polyline.h"
#include "engine/render/RenderTarget.h"

namespace engine::render {

class Draw2D;
struct Image2D;
struct Rect2D;
struct TextBlock;

// A 64-bit digest of everything one frame hands to the renderer and the 2D layer: the
// cameras, every mesh and line with its material, every image, text and clip, in the order
// of the calls. Two frames with the same digest look the same, so the second need not be
// drawn. Pictures and meshes count by identity and revision; the digest keeps a weak
// reference to each, so one that is gone (and maybe replaced by another at the same
// address) is noticed.
//
// The renderer and the 2D layer hand their inputs to the functions below at the top of their
// draw calls. Each returns true when the frame is only being signed (`signing_only`): the
// draw call then returns at once, without GL work. A draw call made outside a frame (between
// End and the next Begin) is not signed but noted (`outside`): the screen then no longer
// holds what the last frame drew.
//
// Each call also keeps a digest of its own inputs and the screen pixels it can touch, so
// that a frame can be compared with the last drawn one call by call: Damage() gives the
// pixels where the two can differ.
class FrameSignature {
 public:
  // One draw call: its kind, the digest of its inputs and where it can draw on the screen
  // (GL pixels, origin at the bottom left).
  struct Call {
    std::uint64_t kind = 0;
    std::uint64_t digest = 0;
    PixelRect box;
  };

  // Starts a frame's digest; `signing_only` makes the draw calls stop after signing. The
  // screen's size bounds where calls draw.
  void Begin(bool signing_only, int screen_width = 0, int screen_height = 0);
  // Ends the frame: draw calls after this are made outside a frame (see `outside`).
  void End();
  bool signing_only() const { return active_ && signing_only_; }
  // Within a frame: the calls that follow are signed only (on) or drawn too (off), for a
  // part of the frame whose picture is kept elsewhere (a 2D layer kept as a picture).
  void SetSigningOnly(bool on) { signing_only_ = on; }
  std::uint64_t value() const { return hash_; }
  // True when a camera of the frame drew into a render target.
  bool uses_targets() const { return uses_targets_; }
  // True when something drew between frames, on the screen or a target, since End.
  bool outside() const { return outside_; }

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

  // The draw calls' inputs. The return value: stop here, the frame is only being signed.
  bool Camera(const CameraData& camera);
  bool Mesh(const MeshRef& mesh, const Mat4& model, const MaterialData& material,
            int sorting_order);
  bool Polyline(const PolylineData& line, int sorting_order);
  bool Canvas(const RenderTargetRef& target);
  bool Image(const Image2D& image);
  // A text touches the rectangle its glyphs cover, which `layout` measures (once for each
  // text as it is drawn: the rectangles are kept by the call's digest).
  bool Text(const TextBlock& block, Draw2D& layout);
  bool Clip(const Rect2D& rect);
  bool Unclip();
  // A call that adds nothing to the picture by itself (ending a camera or the 2D layer).
  bool Passive() { return signing_only(); }

  // Whether the call just signed draws nowhere inside `damage` (a frame drawn in part), so
  // that drawing it can be left out.
  bool LastCallOutside(const std::optional<PixelRect>& damage) const;
  // Where the call just signed can draw; none when it was not signed.
  std::optional<PixelRect> LastCallBox() const {
    if (!opened_ || calls_.empty()) return std::nullopt;
    return calls_.back().box;
  }

 private:
  // Starts signing a call of `kind`; false outside a frame (nothing to sign).
  bool Open(std::uint64_t kind);
  void Mix(const MaterialData& material);
  void Mix(const PictureRef& picture);
  void Hold(const std::shared_ptr<const void>& ref);
  // Where the open call draws: the whole screen unless told better.
  void Touches(const PixelRect& box);
  // A canvas rectangle (origin at the top left) within the clip, as screen pixels.
  PixelRect OnScreen(const Rect2D& r) const;

  std::uint64_t hash_ = 0;
  bool active_ = false;
  bool signing_only_ = false;
  bool uses_targets_ = false;
  bool outside_ = false;
  std::vector<std::weak_ptr<const void>> held_;
  const void* last_held_ = nullptr;
  std::vector<Call> calls_;
  bool whole_screen_ = false;  // a call that cannot be placed (drawing into a target)
  bool opened_ = false;        // the last call made was signed (is calls_.back())
  int screen_width_ = 0, screen_height_ = 0;
  // The camera the meshes and lines are seen through, and the 2D layer's clips.
  Mat4 view_projection_;
  PixelRect view_;
  std::vector<PixelRect> clips_;
  // The ink of texts drawn lately, by call digest (canvas pixels, x, y, width, height).
  std::unordered_map<std::uint64_t, std::array<float, 4>> text_ink_;
};

}  // namespace engine::render
