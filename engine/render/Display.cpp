/*
 * Owns the SDL window, its GL context and the framebuffer that stands for the screen. Open settles
 * the video driver and the GL API before it creates the window, then the context, then the
 * framebuffer; a failure on the way goes through Close, which undoes whatever exists. Frames are
 * drawn into the framebuffer bound by BindScreen, and Swap copies it into the window, or only
 * flushes when off-screen. Resize replaces the framebuffer and keeps the context. The GL calls act
 * on the current context, so they belong on the thread that holds it.
 */
#include "engine/render/Display.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

#include "engine/core/Letterbox.h"
#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"

namespace engine::render {

namespace {

// A variable that is set but empty counts as unset.
bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

}  // namespace

// Gives a concrete API, never kDefault, so ChooseGlApi can end with it. Without the macro defined,
// the preprocessor reads it as 0 and desktop is chosen.
GlApi BuildGlApi() {
#if KILN_GL_DEFAULT_GLES
  return GlApi::kGles;
#else
  return GlApi::kDesktop;
#endif
}

const char* GlApiName(GlApi api) {
  switch (api) {
    case GlApi::kDesktop:
      return "desktop";
    case GlApi::kGles:
      return "gles";
    case GlApi::kDefault:
      break;
  }
  return "default";
}

// An explicit request wins over the environment, and the environment over the build. The match is
// exact: "GLES" in capitals is logged as unknown and gets the build's choice.
GlApi ChooseGlApi(GlApi asked, const char* environment) {
  if (asked != GlApi::kDefault) return asked;
  if (environment == nullptr || *environment == '\0') return BuildGlApi();
  const std::string value(environment);
  if (value == "desktop") return GlApi::kDesktop;
  if (value == "gles") return GlApi::kGles;
  const GlApi fallback = BuildGlApi();
  // The value is printed bounded: it comes from outside.
  Log("render: KILN_GL=" + value.substr(0, 32) + " is neither desktop nor gles; using " +
      GlApiName(fallback));
  return fallback;
}

Display::~Display() { Close(); }

bool Display::NoDisplayAvailable() { return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY"); }

bool Display::Open(const DisplayOptions& options) {
  // Opening again starts from nothing. This happens before the size is checked, so a refused size
  // leaves the display closed.
  if (is_open()) Close();
  if (options.width <= 0 || options.height <= 0) {
    LogError("render: screen size must be positive, got " + std::to_string(options.width) + "x" +
             std::to_string(options.height));
    return false;
  }
  bool want_offscreen = options.mode == DisplayOptions::Mode::kOffscreen ||
                        (options.mode == DisplayOptions::Mode::kAuto && NoDisplayAvailable());
#if defined(__SANITIZE_ADDRESS__)
  // Mesa's software driver is unloaded when the context goes; the leak checker then sees
  // the driver's own bookkeeping as leaked from an unknown module. Keeping the driver
  // loaded lets it account for that memory.
  static void* const keep_driver =
      dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  (void)keep_driver;
#endif
  // The driver is picked when the video subsystem starts, so the hint has to come first.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    // Forced off-screen beats the environment; the automatic choice leaves an explicit
    // SDL_VIDEODRIVER alone.
    if (options.mode == DisplayOptions::Mode::kOffscreen)
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    else if (want_offscreen)
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      LogError(std::string("render: cannot start SDL video: ") + SDL_GetError());
      return false;
    }
    // Remembered so that Close stops the video subsystem only if this object started it; one that
    // was already running is left to its owner.
    sdl_video_started_ = true;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  // What counts is the driver actually running, not the one asked for: if video was started
  // earlier, the hints above were not applied.
  offscreen_ = driver != nullptr && std::string(driver) == "offscreen";
  if (options.mode == DisplayOptions::Mode::kOffscreen && !offscreen_)
    Log(std::string("render: off-screen asked for, but SDL video already runs on ") +
        (driver ? driver : "?"));

  api_ = ChooseGlApi(options.api, std::getenv("KILN_GL"));
  const bool gles = api_ == GlApi::kGles;
  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | (offscreen_ ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  if (!offscreen_ && options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height, flags);
  if (window_ == nullptr) {
    LogError(std::string("render: cannot create the window: ") + SDL_GetError());
    Close();
    return false;
  }
  // A bad icon is only logged; it does not make Open fail.
  if (!offscreen_ && !options.icon.empty()) SetIcon(options.icon);
  context_ = SDL_GL_CreateContext(window_);
  if (context_ == nullptr) {
    LogError(std::string("render: cannot create ") + (gles ? "an OpenGL ES 3.0" : "a GL 3.3 core") +
             " context: " + SDL_GetError());
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  // The swap interval belongs to the current context, so it can only be set once there is one.
  if (!offscreen_) SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  // CreateScreenBuffer takes its size from these members.
  width_ = options.width;
  height_ = options.height;
  if (!CreateScreenBuffer()) {
    LogError("render: cannot create the screen framebuffer");
    Close();
    return false;
  }
  Log("render: " + std::string(offscreen_ ? "off-screen" : "window") + " " +
      std::to_string(width_) + "x" + std::to_string(height_) + " on " + gl_renderer());
  return true;
}

// Works from any half-open state and may be called twice, since each step checks and then resets
// its own member. The order matters: the GL objects need the context to be deleted, the context
// was made for the window, and the window needs the video subsystem.
void Display::Close() {
  if (context_ != nullptr) {
    DestroyScreenBuffer();
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (sdl_video_started_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdl_video_started_ = false;
  }
  width_ = height_ = 0;
}

void Display::SetIcon(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes;
  // An icon is small; anything bigger is not one.
  constexpr std::streamsize kMaxIconBytes = 1 << 20;
  if (in) {
    // One byte more than the limit is read to tell a file that just fits from a longer one. A file
    // of 2 MiB yields 1048577 bytes here and is not decoded, without being read in full.
    bytes.resize(kMaxIconBytes + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), kMaxIconBytes + 1);
    // A shorter file puts the stream into a failed state, yet gcount still tells how many bytes
    // arrived.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
  }
  DecodedImage image;
  if (!bytes.empty() && bytes.size() <= static_cast<std::size_t>(kMaxIconBytes))
    image = DecodeImage(bytes);
  const Picture* picture = image.picture.get();
  if (picture == nullptr || picture->width > 512 || picture->height > 512) {
    Log("render: the window icon " + file + " cannot be used; the window keeps the default");
    return;
  }
  // The surface borrows the pixels instead of copying them, so image has to live until the surface
  // is freed. The cast is needed because SDL takes a non-const pointer; the last size is the row
  // length, four bytes a pixel.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(picture->rgba.data()), picture->width, picture->height, 32,
      picture->width * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) {
    Log(std::string("render: the window icon cannot be set: ") + SDL_GetError());
    return;
  }
  SDL_SetWindowIcon(window_, surface);  // SDL keeps its own copy
  SDL_FreeSurface(surface);
}

// Builds the framebuffer at width_ by height_ and leaves it bound. If it turns out incomplete, the
// names stay in the members for DestroyScreenBuffer to delete.
bool Display::CreateScreenBuffer() {
  glGenFramebuffers(1, &fbo_);
  glGenRenderbuffers(1, &color_rb_);
  glGenRenderbuffers(1, &depth_rb_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_rb_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_rb_);
  // Depth and stencil share one packed buffer, attached below through the combined attachment
  // point.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_rb_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            depth_rb_);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void Display::DestroyScreenBuffer() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (fbo_ != 0) glDeleteFramebuffers(1, &fbo_);
  if (color_rb_ != 0) glDeleteRenderbuffers(1, &color_rb_);
  if (depth_rb_ != 0) glDeleteRenderbuffers(1, &depth_rb_);
  // Zeroed names make a second call delete nothing.
  fbo_ = color_rb_ = depth_rb_ = 0;
}

void Display::Resize(int width, int height, bool resize_window) {
  if (!is_open() || width <= 0 || height <= 0) return;
  // Repeating the current size keeps the framebuffer and its picture; a real change starts with a
  // new buffer whose content is undefined until drawn.
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (resize_window) {
    int window_width = 0, window_height = 0;
    SDL_GetWindowSize(window_, &window_width, &window_height);
    // Skipped when the window already has this size, as after the user resized it.
    if (window_width != width || window_height != height) SDL_SetWindowSize(window_, width, height);
  }
  DestroyScreenBuffer();
  if (!CreateScreenBuffer()) LogError("render: cannot resize the screen framebuffer");
}

void Display::Minimize() {
  if (window_ != nullptr && !offscreen_) SDL_MinimizeWindow(window_);
}

void Display::BindScreen() const { glBindFramebuffer(GL_FRAMEBUFFER, fbo_); }

void Display::Swap() {
  if (!is_open()) return;
  if (offscreen_) {
    glFlush();
    return;
  }
  int w = 0, h = 0;
  // Asked for in pixels, which can differ from the window size on high-density screens.
  SDL_GL_GetDrawableSize(window_, &w, &h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A screen of the window's shape fills it; one of another shape (an orientation the
  // module fixed) is shown whole, with black bars.
  const Letterbox box = Letterbox::Fit(width_, height_, w, h);
  if (box.width != w || box.height != h) {
    // The back buffer's content is undefined after a swap, so the bars have to be painted again
    // for each frame.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // GL counts rows from the bottom.
  const int bottom = h - box.y - box.height;
  glBlitFramebuffer(0, 0, width_, height_, box.x, bottom, box.x + box.width, bottom + box.height,
                    GL_COLOR_BUFFER_BIT, GL_LINEAR);
  SDL_GL_SwapWindow(window_);
  // Leaves the screen framebuffer bound for both drawing and reading, so the next frame does not
  // land in the window's own buffer.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

std::string Display::gl_renderer() const {
  if (!is_open()) return {};
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // glGetString may return null, which a std::string cannot be built from, so "?" stands in.
  return std::string(r ? r : "?") + " (" + (v ? v : "?") + ")";
}

}  // namespace engine::render
