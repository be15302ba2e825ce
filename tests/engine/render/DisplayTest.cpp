/*
 * Checks how a display is chosen and opened: off-screen or not from the environment, which GL API
 * wins, and that a context of either API can draw. The first three tests open no window, as they
 * compare decisions and log text over small case tables or have an open refused. The last opens
 * real contexts in turn and reads a pixel back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Display.h"
#include "engine/render/Renderer.h"

namespace engine::render {
namespace {

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  // Only the pointer to the name is kept, so it must outlive the object; string literals do. The
  // old value is copied before the change, since setenv may invalidate what getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty means the variable was unset, which differs from being set to an empty string, so the
  // destructor can restore either state.
  std::optional<std::string> old_;
};

TEST(Display, OffScreenIsChosenWhenNoDisplayServerIsNamed) {
  struct Case {
    const char* display;
    const char* wayland;
    bool none;
  };
  // An empty value counts as unset, and naming either server is enough to rule out off-screen.
  const Case cases[] = {{nullptr, nullptr, true},
                        {"", "", true},
                        {":0", nullptr, false},
                        {nullptr, "wayland-0", false}};
  for (const Case& c : cases) {
    ScopedEnv d("DISPLAY", c.display);
    ScopedEnv w("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(Display::NoDisplayAvailable(), c.none)
        << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-");
  }
}

TEST(Display, RefusesAnEmptyScreen) {
  LogCapture log;
  Display display;
  DisplayOptions options;
  options.width = 0;
  EXPECT_FALSE(display.Open(options));
  EXPECT_FALSE(display.is_open());
  EXPECT_TRUE(log.Contains("screen size must be positive"));
  display.Swap();  // harmless on a closed display
  EXPECT_EQ(display.gl_renderer(), "");
}

TEST(Display, TheApiAskedForBeatsKilnGlWhichBeatsTheBuildsChoice) {
  const GlApi built = BuildGlApi();
  struct Case {
    GlApi asked;
    const char* environment;
    GlApi opened;
    bool logged;  // a value that names no API
  };
  // An explicit request ignores the environment. Otherwise the match is case-sensitive: "GLES"
  // falls back to the build's choice and is logged, while an unset or empty value falls back
  // silently.
  const Case cases[] = {{GlApi::kGles, "desktop", GlApi::kGles, false},
                        {GlApi::kDesktop, "gles", GlApi::kDesktop, false},
                        {GlApi::kDefault, "gles", GlApi::kGles, false},
                        {GlApi::kDefault, "desktop", GlApi::kDesktop, false},
                        {GlApi::kDefault, nullptr, built, false},
                        {GlApi::kDefault, "", built, false},
                        {GlApi::kDefault, "GLES", built, true},
                        {GlApi::kDefault, "vulkan", built, true}};
  for (const Case& c : cases) {
    const char* env = c.environment ? c.environment : "(unset)";
    LogCapture log;
    EXPECT_EQ(ChooseGlApi(c.asked, c.environment), c.opened) << env;
    EXPECT_EQ(log.Contains("is neither desktop nor gles"), c.logged) << env;
  }
}

// Each API opens a context of its kind, one after the other in one process, and draws.
TEST(Display, OpensTheContextOfEitherApi) {
  // Has to be set before Open so that SDL picks its offscreen driver and needs no display server.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  for (GlApi api : {GlApi::kGles, GlApi::kDesktop, GlApi::kGles}) {
    SCOPED_TRACE(GlApiName(api));
    Display display;
    DisplayOptions options = DisplayOptions::Offscreen(16, 16);
    options.api = api;
    ASSERT_TRUE(display.Open(options));
    EXPECT_EQ(display.api(), api);
    EXPECT_EQ(display.gl_renderer().find("OpenGL ES") != std::string::npos, api == GlApi::kGles)
        << display.gl_renderer();
    // Declared after the display, so it is destroyed first, before the display it was built on.
    Renderer renderer(display);
    ASSERT_TRUE(renderer.Init());
    renderer.BeginFrame();
    CameraData camera;
    camera.clear_color = {0, 1, 0, 1};
    renderer.BeginCamera(camera);
    renderer.EndCamera();
    renderer.EndFrame();
    const Picture screen = renderer.ReadPixels({0, 0, 16, 16});
    ASSERT_FALSE(screen.empty());
    // Nothing is drawn but the clear, so the centre pixel must be the camera's green: 1 becomes
    // 255, and red stays 0.
    EXPECT_EQ(screen.Pixel(8, 8)[1], 255);
    EXPECT_EQ(screen.Pixel(8, 8)[0], 0);
  }
}

}  // namespace
}  // namespace engine::render
