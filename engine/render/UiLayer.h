#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/RenderTarget.h"

namespace engine::render {

class Renderer;

// The 2D layer kept as a picture of its own, for frames where only what lies under it
// changes (a camera picture behind a styled screen). The layer is drawn once into a
// transparent buffer, where it ends up with its colours premultiplied by its coverage, and
// then laid over each new frame by a copy that blends it (ONE, ONE_MINUS_SRC_ALPHA): the
// same picture as drawing every 2D call again over the new frame, up to a rounding step.
//
// The buffer is read back once per build, without waiting (the layer holds from the frame
// the read arrives in), and cut into tiles: clear tiles are not copied at all, opaque ones
// without blending, and the scene under the opaque ones cannot show, so a frame need only
// draw the scene inside SeeThrough().
class UiLayer {
 public:
  static constexpr int kTile = 16;

  UiLayer() = default;
  ~UiLayer();
  UiLayer(const UiLayer&) = delete;
  UiLayer& operator=(const UiLayer&) = delete;

  // A digest of the 2D calls from `first` on: what the layer shows.
  static std::uint64_t Digest(const std::vector<FrameSignature::Call>& calls, std::size_t first);

  // Whether the layer holds the 2D calls of `digest` on a screen of this size (and every
  // picture it was drawn from is still there: one made later in a dropped one's place may
  // sign the same).
  bool Holds(std::uint64_t digest, int width, int height) const {
    return built_ && digest_ == digest && width_ == width && height_ == height &&
           FrameSignature::Alive(held_);
  }
  std::uint64_t digest() const { return digest_; }

  // Draws the layer anew: `draw` draws the 2D calls into the target it is given. Leaves
  // the screen bound. The layer holds once its read-back has arrived (Poll).
  void Build(Renderer& renderer, std::uint64_t digest, int width, int height,
             const std::vector<std::weak_ptr<const void>>& held,
             const std::function<void(const RenderTargetRef&)>& draw);
  // Takes the read-back of the last build if it has arrived; call once a frame.
  void Poll();
  // A build whose read-back has not arrived yet, and what it holds.
  bool pending() const { return pending_; }
  std::uint64_t pending_digest() const { return pending_digest_; }
  // Lays the layer over the screen inside `area` (GL pixels).
  void Compose(Renderer& renderer, const PixelRect& area);
  // The screen pixels where what lies under the layer can show: outside, it is covered.
  const PixelRect& SeeThrough() const { return see_through_; }
  // Forgets the layer and a build in flight (the next frame that wants it builds it again).
  void Drop();
  // Deletes the GL objects; the context must be current.
  void Release();

  // Cuts a layer's alpha (rows bottom-up, `width` x `height`, one byte a pixel) into runs of
  // opaque and of partly covered tiles, and gives the bounds of the tiles not opaque.
  static void Classify(const std::vector<std::uint8_t>& alpha, int width, int height,
                       std::vector<PixelRect>* opaque, std::vector<PixelRect>* blended,
                       PixelRect* see_through);

 private:
  void DrawRuns(Renderer& renderer, const std::vector<PixelRect>& runs, bool blend);
  void Take(const std::uint8_t* rgba, int width, int height);

  RenderTargetRef target_;
  bool built_ = false;
  std::uint64_t digest_ = 0;
  int width_ = 0, height_ = 0;
  std::vector<PixelRect> opaque_;
  std::vector<PixelRect> blended_;
  PixelRect see_through_;
  std::vector<std::weak_ptr<const void>> held_;  // what the frame it was drawn in referenced
  unsigned vao_ = 0, vbo_ = 0;
  // The read-back in flight: a pixel buffer GL fills and its fence; both go once read, so
  // the layer costs no memory beyond its own buffer between builds.
  unsigned read_buffer_ = 0;
  void* read_fence_ = nullptr;
  bool pending_ = false;
  std::uint64_t pending_digest_ = 0;
  void EndRead();
};

}  // namespace engine::render
