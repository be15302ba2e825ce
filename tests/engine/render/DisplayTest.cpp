/*
 * Checks the parts of Display that need no window: how two environment variables decide whether a
 * display server is available, and how an empty screen size is refused with a logged message.
 * ScopedEnv sets the variables for each case and puts the former state back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Display.h"

namespace engine::render {
namespace {

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string, since setenv and unsetenv may invalidate the pointer getenv returned.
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
  // Only the pointer is kept, so the name must outlive the object, as the literals used here do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Display, OffScreenIsChosenWhenNoDisplayServerIsNamed) {
  struct Case {
    const char* display;
    const char* wayland;
    bool none;
  };
  // An empty value counts as no server, just like an unset one; either variable alone is enough to
  // name one.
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

}  // namespace
}  // namespace engine::render
