#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Picture.h"
#include "engine/render/Display.h"
#include "engine/render/Draw2D.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextRenderer.h"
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

  // Draws the world: cameras first, then the UI over them.
  void Render(World& world);
  // Shows the frame and releases what the frame no longer uses.
  void Present();

  // Called every frame after the cameras have drawn and before the UI goes over them, with
  // the screen framebuffer holding the cameras' picture (video capture reads it there).
  int AddCameraTap(std::function<void(FrameRenderer&)> tap);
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
  using Taps = std::map<int, std::function<void(FrameRenderer&)>>;
  // Runs each tap of `taps` and binds the screen again for what is drawn next.
  void RunTaps(const Taps& taps);

  Taps camera_taps_;
  Taps frame_taps_;
  int next_tap_ = 1;
};

}  // namespace engine::render
