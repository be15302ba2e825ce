#pragma once

#include <string>

struct SDL_Window;

namespace engine::render {

// Which OpenGL the screen draws through: desktop 3.3 core, or OpenGL ES 3.0 as a phone has.
// kDefault takes the environment's KILN_GL ("desktop" or "gles") when set, else the build's
// choice (KILN_GL_API).
enum class GlApi { kDefault, kDesktop, kGles };

// The API a display asking for `asked` opens with, given KILN_GL's value (null when unset).
// An unknown value gets one log line and the build's choice.
GlApi ChooseGlApi(GlApi asked, const char* environment);
// The build's choice, and the API's name as KILN_GL spells it.
GlApi BuildGlApi();
const char* GlApiName(GlApi api);

struct DisplayOptions {
  int width = 1280;
  int height = 720;
  // Off-screen rendering through SDL's EGL driver. Left unset, it is chosen when the
  // environment has no display server to talk to.
  enum class Mode { kAuto, kWindow, kOffscreen };
  Mode mode = Mode::kAuto;
  bool vsync = true;  // in a window only; off-screen frames go as fast as they can
  std::string title = "Kiln";
  // In a window only: the user may resize it (the screen follows), and its icon (a PNG
  // file; empty or unreadable: the window system's own).
  bool resizable = false;
  std::string icon;
  GlApi api = GlApi::kDefault;

  // An off-screen screen of that size (benchmarks and tests).
  static DisplayOptions Offscreen(int width, int height) {
    DisplayOptions options;
    options.width = width;
    options.height = height;
    options.mode = Mode::kOffscreen;
    return options;
  }
};

// The window (or its off-screen stand-in) and the GL context (3.3 core or ES 3.0).
// Everything is drawn into an own framebuffer of the screen size; Swap() copies it to the
// window. That keeps read-back, resizing and the off-screen case on one path.
class Display {
 public:
  Display() = default;
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // False with a log line when SDL, the window or the context cannot be had.
  bool Open(const DisplayOptions& options);
  void Close();
  bool is_open() const { return context_ != nullptr; }
  bool offscreen() const { return offscreen_; }
  // The API of the open context (kDesktop or kGles).
  GlApi api() const { return api_; }

  // Screen size in pixels (the framebuffer everything is drawn into).
  int width() const { return width_; }
  int height() const { return height_; }
  // A new screen size; the window is asked to take it too unless it already chose it.
  void Resize(int width, int height, bool resize_window = true);

  // Makes the screen framebuffer current, for drawing and reading back.
  void BindScreen() const;
  unsigned screen_framebuffer() const { return fbo_; }

  // Sends the window to the background (iconified); off-screen there is none.
  void Minimize();

  // Presents the frame. Off-screen there is nothing to show, so only the GL work is flushed.
  void Swap();

  // For the application layer's event pumping.
  SDL_Window* window() const { return window_; }
  std::string gl_renderer() const;

  // True when the environment offers no display server.
  static bool NoDisplayAvailable();

 private:
  void SetIcon(const std::string& file);
  bool CreateScreenBuffer();
  void DestroyScreenBuffer();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool offscreen_ = false;
  GlApi api_ = GlApi::kDesktop;
  bool sdl_video_started_ = false;
  int width_ = 0;
  int height_ = 0;
  unsigned fbo_ = 0;
  unsigned color_rb_ = 0;
  unsigned depth_rb_ = 0;
};

}  // namespace engine::render
