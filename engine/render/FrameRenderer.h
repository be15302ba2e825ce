#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Picture.h"
#include "engine/render/Display.h"
#include "engine/render/Draw2D.h"
#include "engine/render/DrawList.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/FrameThrottle.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/UiLayer.h"
#include "engine/render/UiRenderer.h"
#include "engine/render/WorldRenderer.h"

namespace engine {
class World;
}

namespace engine::render {

// Everything one frame on the screen takes: the display, the 3D renderer, the 2D layer and
// the scene and UI passes, in the order the engine draws them. The runner and the tests
// use the same object, in a window or off-screen.
class FrameRenderer {
 public:
  FrameRenderer() = default;
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // Opens the display and sets the screen size from it; false with a log line.
  bool Open(const DisplayOptions& options);
  void Close();
  bool is_open() const { return renderer_ && renderer_->ready(); }

  // Draws the world: cameras first, then the UI over them. A frame that would look exactly
  // like the last one drawn is not drawn again: the screen keeps that picture (screenshots
  // and read-back see it) and this returns false. A frame that differs from the last one
  // in a part of the screen only is drawn in that part (`damage`); the rest keeps what the
  // last frame drew there. Every frame is drawn whole while a camera or frame tap wants it,
  // after a resize or Invalidate(), and after anything was drawn on the renderer between
  // frames.
  bool Render(World& world);
  // Whether the last Render drew.
  bool drew() const { return drew_; }
  // The next Render draws whatever it would show (benchmarks that measure a frame's cost).
  void Invalidate() { have_last_ = false; }
  // Frames drawn and frames left as they were since Open; of the drawn ones, those drawn
  // in part of the screen only.
  std::int64_t frames_drawn() const { return frames_drawn_; }
  std::int64_t frames_drawn_in_part() const { return frames_in_part_; }
  // Where the last drawn frame was drawn: the whole screen unless it was drawn in part.
  PixelRect last_drawn_area() const { return last_area_; }
  std::int64_t frames_skipped() const { return frames_skipped_; }
  // Shows a drawn frame and releases what the frame no longer uses.
  void Present();

  // Called after the cameras have drawn and before the UI goes over them, with the screen
  // framebuffer holding the cameras' picture (video capture reads it there): every frame,
  // or with `wants` only in the frames it asks for when the frame begins (a recording that
  // takes 30 pictures a second leaves the frames between to be drawn in part or not at all).
  int AddCameraTap(std::function<void(FrameRenderer&)> tap, std::function<bool()> wants = nullptr);
  void RemoveCameraTap(int token);
  // Called every frame once the UI is drawn too, with the screen framebuffer holding the
  // whole frame as it will be shown (a recording of the screen reads it there).
  int AddFrameTap(std::function<void(FrameRenderer&)> tap);
  void RemoveFrameTap(int token);

  // The open frame renderer of the running module, or nullptr when nothing is drawn.
  static FrameRenderer* Current();

  // The whole screen as drawn, rows bottom-up.
  Picture ReadScreen();
  bool Screenshot(const std::string& png_path);

  Display& display() { return display_; }
  Renderer& renderer() { return *renderer_; }
  Draw2D& draw2d() { return *draw2d_; }
  UiRenderer& ui() { return ui_; }

 private:
  Display display_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<TextRenderer> text_;
  std::unique_ptr<Draw2D> draw2d_;
  WorldRenderer world_pass_;
  UiRenderer ui_;
  int resize_token_ = 0;
  bool watching_ = false;  // window events that lose the picture
  struct Tap {
    std::function<void(FrameRenderer&)> run;
    std::function<bool()> wants;  // null: every frame
    bool due = false;             // wants this frame, as asked when it began
  };
  using Taps = std::map<int, Tap>;
  // Runs each tap of `taps` due this frame and binds the screen again for what is drawn next.
  void RunTaps(const Taps& taps);
  // Asks each tap whether it wants this frame; true when one does.
  static bool TapsDue(Taps& taps);
  // What a frame draws, decided from its signature before anything is drawn.
  struct Plan {
    bool draw = true;                     // false: the screen keeps the last frame
    std::optional<PixelRect> damage;      // set: drawn in this part of the screen only
    std::optional<PixelRect> compose_at;  // set: the kept 2D layer is laid over there
    bool scene_changed_whole = false;     // the 2D calls stayed, the scene changed all over
  };
  // Whether this frame must be drawn whatever its signature says; asks the taps.
  bool MustDraw();
  // The world and UI passes described as the frame's draw list, and the list signed.
  void Describe(World& world);
  // Compares the signature with the last drawn frame's.
  Plan Decide(bool must);
  // Draws the list as planned, the taps in their places.
  void Draw(World& world, const Plan& plan);
  // Draws the list's commands [first, last).
  void Play(std::size_t first, std::size_t last);
  // After a drawn frame: keeps the 2D layer as a picture once it has stayed the same over
  // frames whose scene changed all over the screen (a camera picture).
  void KeepUiLayer(const Plan& plan);

  // The 2D layer as a picture: laid over frames in which only the scene under it changed;
  // the scene is then drawn only where the layer lets it show (see UiLayer).
  UiLayer ui_layer_;
  FrameThrottle throttle_;            // at most one drawn frame waits in GL
  DrawList list_;                     // the frame being drawn
  std::size_t ui_first_command_ = 0;  // where the 2D layer's commands begin in the list
  std::size_t ui_first_call_ = 0;     // where the 2D calls begin in the frame's calls
  std::uint64_t last_ui_digest_ = 0;
  int whole_scene_frames_ = 0;  // drawn frames in a row whose scene changed everywhere

  Taps camera_taps_;
  Taps frame_taps_;
  int next_tap_ = 1;

  FrameSignature signature_;
  // The last drawn frame: its digest and what it referenced.
  bool have_last_ = false;
  std::uint64_t last_value_ = 0;
  std::vector<std::weak_ptr<const void>> last_held_;
  std::vector<FrameSignature::Call> last_calls_;
  PixelRect last_area_;
  // A frame that drew into a render target and changed is drawn once more: a camera that
  // showed a target before the target's own camera drew it showed last frame's content.
  bool settle_ = false;
  bool drew_ = false;
  std::int64_t frames_drawn_ = 0;
  std::int64_t frames_skipped_ = 0;
  std::int64_t frames_in_part_ = 0;
};

}  // namespace engine::render
