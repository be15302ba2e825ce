/*
 * Turns the commands of a draw list into one running hash for the frame and, for each call that
 * draws, its own hash and a box of screen pixels. Begin resets the frame's state, Sign then sends
 * each command to the handler for its type, and Damage compares the resulting calls with an
 * earlier frame's. Command order matters, because cameras set the view that later meshes and lines
 * are projected with, and clips narrow the boxes of later images and texts. Objects are hashed by
 * address, so weak references to them are gathered alongside, for Alive to test.
 */
#include "engine/render/FrameSignature.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <variant>

#include "engine/render/ScreenBounds.h"
#include "engine/render/TextLayout.h"

namespace engine::render {

namespace {

// Which draw call a run of words came from, so that equal inputs to different calls differ.
enum Kind : std::uint64_t {
  kCamera = 1,
  kMesh,
  kPolyline,
  kCanvas,
  kImage,
  kText,
  kClip,
  kUnclip,
};

// Both multipliers must stay odd: only odd numbers can be undone modulo 2^64, and the one-to-one
// steps in Mix rest on that.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;

// Widens to 64 bits so that callers can shift one float into the upper half of a word. Bit
// patterns are compared, not values: 0.0 and -0.0 count as different, which costs at most a
// needless redraw.
std::uint64_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace

// Leaves text_ink_ alone: its entries are keyed by a text's inputs, so they hold from frame to
// frame.
void FrameSignature::Begin(int screen_width, int screen_height) {
  hash_ = 0;
  calls_.clear();
  whole_screen_ = false;
  screen_width_ = screen_width;
  screen_height_ = screen_height;
  view_ = {0, 0, screen_width, screen_height};
  view_projection_ = Mat4::Identity();
  clips_.clear();
  uses_targets_ = false;
  held_.clear();
  // Must be reset along with held_, or a frame starting with the object the last one ended on
  // would not record it.
  last_held_ = nullptr;
}

void FrameSignature::Sign(DrawList& list, TextRenderer& text) {
  for (DrawCommand& command : list.commands()) {
    const bool signed_call = std::visit(
        [&](const auto& call) {
          using T = std::decay_t<decltype(call)>;
          if constexpr (std::is_same_v<T, CameraCall>) {
            return Camera(call.camera);
          } else if constexpr (std::is_same_v<T, MeshCall>) {
            return Mesh(call.mesh, call.model, call.material, call.sorting_order);
          } else if constexpr (std::is_same_v<T, PolylineCall>) {
            return Polyline(call.line, call.sorting_order);
          } else if constexpr (std::is_same_v<T, CanvasCall>) {
            return Canvas(call.target);
          } else if constexpr (std::is_same_v<T, ImageCall>) {
            return Image(call.image);
          } else if constexpr (std::is_same_v<T, TextCall>) {
            return Text(call.block, text);
          } else if constexpr (std::is_same_v<T, ClipCall>) {
            return Clip(call.rect);
          } else if constexpr (std::is_same_v<T, UnclipCall>) {
            return Unclip();
          } else {
            return false;  // ends a camera or canvas, or clears: adds nothing to compare
          }
        },
        command.call);
    // Handlers that return false do so before Open, so a signed command is the newest entry in
    // calls_ and an unsigned one leaves no entry behind.
    command.box = signed_call ? std::optional(calls_.back().box) : std::nullopt;
  }
}

// Needed beside the digest, since a new object at a freed address with the same revision could
// hash like the old one.
bool FrameSignature::Alive(const std::vector<std::weak_ptr<const void>>& held) {
  for (const auto& w : held) {
    if (w.expired()) return false;
  }
  return true;
}

void FrameSignature::Mix(std::uint64_t word) {
  // Each step is a bijection of the running value for a fixed word and of the word for a
  // fixed running value, so a frame that differs in a single input never digests the same.
  auto step = [word](std::uint64_t& h) {
    h ^= std::rotl(word * kPrime2, 31) * kPrime1;
    h = std::rotl(h, 27) * 5 + 0x52DCE729;
  };
  step(hash_);
  // Feeds the open call too, so each word reaches both digests; before the first Open only the
  // frame's hash takes it.
  if (!calls_.empty()) step(calls_.back().digest);
}

std::optional<PixelRect> FrameSignature::Damage(const std::vector<Call>& before) const {
  // Calls are paired by index, so an image fading to zero alpha drops out of the list and makes
  // the whole screen redraw.
  if (whole_screen_ || before.size() != calls_.size()) return std::nullopt;
  PixelRect damage;
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    if (before[i].kind != calls_[i].kind) return std::nullopt;
    // Both boxes count, as the old place must be repainted too: an image moving from x 10 to x 50,
    // 20 wide, damages x 10 to 70. With no differing call the result is an empty rectangle, not
    // nullopt.
    if (before[i].digest != calls_[i].digest)
      damage = Union(damage, Union(before[i].box, calls_[i].box));
  }
  return damage;
}

void FrameSignature::Touches(const PixelRect& box) {
  if (!calls_.empty()) calls_.back().box = box;
}

PixelRect FrameSignature::OnScreen(const Rect2D& r) const {
  // A pixel to spare on each side, for filtering at the edges.
  const float x0 = std::floor(r.x) - 1, x1 = std::ceil(r.x + r.width) + 1;
  const float y0 = std::floor(r.y) - 1, y1 = std::ceil(r.y + r.height) + 1;
  PixelRect box{0, 0, screen_width_, screen_height_};
  // Coordinates that are not finite keep the whole screen as the box. The clamp keeps the casts to
  // int defined and the subtractions below from overflowing.
  if (std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)) {
    auto to_int = [](float v) { return static_cast<int>(std::clamp(v, -1e6f, 1e6f)); };
    const int top = to_int(y0), bottom = to_int(y1);
    // Flips from a top-left to a bottom-left origin. On an 800x600 screen, x 10, y 20, 30 wide, 40
    // high pads to x 9..41, y 19..61 and becomes {9, 539, 32, 42}.
    box = Intersect({to_int(x0), screen_height_ - bottom, to_int(x1) - to_int(x0), bottom - top},
                    box);
  }
  // The innermost clip is enough, as each was cut by the one around it when pushed.
  return clips_.empty() ? box : Intersect(box, clips_.back());
}

void FrameSignature::Mix(float f) { Mix(Bits(f)); }

void FrameSignature::Mix(std::string_view text) {
  // The length goes first because the tail is padded with zeros: without it, "a" and "a" followed
  // by a zero byte would hash alike. Eleven bytes give the length, one full word and one word
  // holding three bytes.
  Mix(static_cast<std::uint64_t>(text.size()));
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, text.data() + i, 8);
    Mix(w);
  }
  if (i < text.size()) {
    std::uint64_t w = 0;
    std::memcpy(&w, text.data() + i, text.size() - i);
    Mix(w);
  }
}

void FrameSignature::Mix(const Color& c) {
  Mix(Bits(c.r) << 32 | Bits(c.g));
  Mix(Bits(c.b) << 32 | Bits(c.a));
}

void FrameSignature::Hold(const std::shared_ptr<const void>& ref) {
  // Runs of draws share a picture (a text page, a sprite sheet); one reference does.
  if (ref.get() == last_held_) return;
  last_held_ = ref.get();
  held_.emplace_back(ref);
}

void FrameSignature::Mix(const PictureRef& picture) {
  if (!picture) {
    Mix(std::uint64_t{0});
    return;
  }
  Hold(picture);
  // Pixels are not hashed, so a change to them is noticed only through a new revision.
  Mix(reinterpret_cast<std::uintptr_t>(picture.get()));
  Mix(picture->revision);
  // Casting to 32 bits unsigned first stops a negative height from spreading its sign over the
  // width's half.
  Mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(picture->width)) << 32 |
      static_cast<std::uint32_t>(picture->height));
  Mix(std::uint64_t{picture->alpha} | std::uint64_t{picture->mipmaps} << 1 |
      std::uint64_t{picture->bottom_up} << 2);
}

void FrameSignature::Mix(const MaterialData& material) {
  Mix(material.shader);
  Mix(material.color);
  Mix(material.main_tex);
  Mix(Bits(material.dash_period) << 32 | Bits(material.dash_fill));
}

void FrameSignature::Open(std::uint64_t kind) {
  // The call must be pushed before its kind is mixed, so that the kind lands in the new digest and
  // not the previous call's. The box starts as the whole screen, the cautious answer if no Touches
  // follows.
  calls_.push_back({kind, 0, {0, 0, screen_width_, screen_height_}});
  Mix(kind);
}

bool FrameSignature::Camera(const CameraData& c) {
  Open(kCamera);
  Mix(std::uint64_t{c.orthographic} | static_cast<std::uint64_t>(c.clear) << 1);
  Mix(Bits(c.field_of_view) << 32 | Bits(c.orthographic_size));
  Mix(Bits(c.near_clip) << 32 | Bits(c.far_clip));
  Mix(Bits(c.position.x) << 32 | Bits(c.position.y));
  Mix(Bits(c.position.z) << 32 | Bits(c.rotation.x));
  Mix(Bits(c.rotation.y) << 32 | Bits(c.rotation.z));
  Mix(c.rotation.w);
  Mix(c.clear_color);
  Mix(Bits(c.viewport.x) << 32 | Bits(c.viewport.y));
  Mix(Bits(c.viewport.width) << 32 | Bits(c.viewport.height));
  if (c.target) {
    uses_targets_ = true;
    // Drawing into a target has no place on the screen, so Damage gives up on a partial redraw.
    whole_screen_ = true;
    Hold(c.target);
  }
  Mix(reinterpret_cast<std::uintptr_t>(c.target.get()));
  // The view and matrix stay in force for the meshes and lines that follow, until the next camera.
  view_ = ViewportPixels(c, screen_width_, screen_height_);
  const float aspect = view_.height > 0 ? static_cast<float>(view_.width) / view_.height : 1.0f;
  view_projection_ = ProjectionMatrix(c, aspect) * ViewMatrix(c);
  // Mesh and line digests do not include the camera. When it moves, only this call's digest
  // changes, so its box has to cover the entire viewport.
  Touches(view_);
  return true;
}

bool FrameSignature::Mesh(const MeshRef& mesh, const Mat4& model, const MaterialData& material,
                          int sorting_order) {
  if (!mesh) return false;
  Open(kMesh);
  Hold(mesh);
  Mix(reinterpret_cast<std::uintptr_t>(mesh.get()));
  Mix(mesh->revision);
  for (int i = 0; i < 16; i += 2) Mix(Bits(model.m[i]) << 32 | Bits(model.m[i + 1]));
  Mix(material);
  Mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(sorting_order)));
  SpaceBox box;
  for (const Vec3& p : mesh->positions) box.Add(p);
  // The corners are projected through the latest camera. A mesh without vertices keeps the
  // whole-screen box.
  if (!box.empty) Touches(ProjectedBounds(view_projection_ * model, box.lo, box.hi, view_));
  return true;
}

bool FrameSignature::Polyline(const PolylineData& line, int sorting_order) {
  Open(kPolyline);
  // A negative point_count means all points; otherwise it is capped at the points there are: of 5
  // points, 3 gives 3 and 9 gives 5.
  const size_t count = line.point_count < 0
                           ? line.points.size()
                           : std::min(line.points.size(), static_cast<size_t>(line.point_count));
  Mix(static_cast<std::uint64_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const Vec3& p = line.points[i];
    Mix(Bits(p.x) << 32 | Bits(p.y));
    Mix(p.z);
  }
  Mix(line.start_color);
  Mix(line.end_color);
  Mix(Bits(line.start_width) << 32 | Bits(line.end_width));
  Mix(line.material);
  Mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(sorting_order)));
  if (count > 0) {
    // The ribbon reaches at most half its width past the points, whichever way it faces.
    const float reach = std::max(std::fabs(line.start_width), std::fabs(line.end_width));
    SpaceBox box;
    for (size_t i = 0; i < count; ++i) box.Add(line.points[i]);
    const Vec3 r{reach, reach, reach};
    // Pads by the full larger width, more than the half needed: widths 0.2 and 0.6 pad by 0.6.
    Touches(ProjectedBounds(view_projection_, box.lo - r, box.hi + r, view_));
  }
  return true;
}

bool FrameSignature::Canvas(const RenderTargetRef& target) {
  Open(kCanvas);
  // Clips belong to one canvas; any left over must not narrow the boxes of the next.
  clips_.clear();
  Touches({});
  if (target) {
    Hold(target);
    whole_screen_ = true;
  }
  Mix(reinterpret_cast<std::uintptr_t>(target.get()));
  return true;
}

bool FrameSignature::Image(const Image2D& image) {
  // A fully transparent image leaves the picture as it is, wherever it moves.
  if (image.color.a <= 0) return false;
  Open(kImage);
  const Rect2D& r = image.rect;
  Mix(Bits(r.x) << 32 | Bits(r.y));
  Mix(Bits(r.width) << 32 | Bits(r.height));
  Mix(image.picture);
  Mix(Bits(image.uv.u0) << 32 | Bits(image.uv.v0));
  Mix(Bits(image.uv.u1) << 32 | Bits(image.uv.v1));
  Mix(image.color);
  // Packs the flags into bits 0 and 1, the fill method from bit 2 and the origin into the upper
  // half, so that the fields do not overlap.
  Mix(std::uint64_t{image.preserve_aspect} | std::uint64_t{image.fill.clockwise} << 1 |
      static_cast<std::uint64_t>(image.fill.method) << 2 |
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(image.fill.origin)) << 32);
  Mix(image.fill.amount);
  Touches(OnScreen(image.rect));
  return true;
}

bool FrameSignature::Text(const TextBlock& block, TextRenderer& text) {
  if (block.text.empty() || block.color.a <= 0) return false;
  Open(kText);
  Mix(block.text);
  Mix(block.font);
  Mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(block.size)) << 32 |
      static_cast<std::uint64_t>(block.alignment) << 2 | std::uint64_t{block.bold} |
      std::uint64_t{block.rich_text} << 1);
  Mix(block.color);
  Mix(block.line_spacing);
  const Rect2D& r = block.rect;
  Mix(Bits(r.x) << 32 | Bits(r.y));
  Mix(Bits(r.width) << 32 | Bits(r.height));
  // Texts that change every frame (a running clock) would grow the ink cache without end.
  constexpr std::size_t kInkKept = 4096;
  // The digest is complete here, with every text input mixed in, so it can serve as the cache key.
  // Mixing anything in later would leave that input out of the key.
  auto it = text_ink_.find(calls_.back().digest);
  if (it == text_ink_.end()) {
    if (text_ink_.size() >= kInkKept) text_ink_.clear();
    const Rect2D ink = TextInk(text, block);
    it = text_ink_.emplace(calls_.back().digest, std::array{ink.x, ink.y, ink.width, ink.height})
             .first;
  }
  const auto& [x, y, width, height] = it->second;
  // The cached ink is unclipped, and OnScreen applies the current clip on each use, so one entry
  // serves under different clips. Text without ink touches nothing.
  Touches(width > 0 && height > 0 ? OnScreen({x, y, width, height}) : PixelRect{});
  return true;
}

bool FrameSignature::Clip(const Rect2D& r) {
  Open(kClip);
  Mix(Bits(r.x) << 32 | Bits(r.y));
  Mix(Bits(r.width) << 32 | Bits(r.height));
  // What the clip lets through, then or now, may differ wherever it lies.
  const PixelRect box = OnScreen(r);
  Touches(box);
  // Pushed after OnScreen has cut it by the enclosing clip, which keeps nested clips within their
  // parents.
  clips_.push_back(box);
  return true;
}

bool FrameSignature::Unclip() {
  Open(kUnclip);
  Touches({});
  // The check lets an unclip without a matching clip pass, since pop_back on an empty vector is
  // undefined.
  if (!clips_.empty()) clips_.pop_back();
  return true;
}

}  // namespace engine::render
