#include "engine/core/Screen.h"

#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {

struct State {
  int width = 1280;
  int height = 720;
  ScreenOrientation orientation = ScreenOrientation::kLandscapeLeft;
  int sleep_timeout = Screen::kSystemSetting;
  bool orientation_fixed = false;  // the module asked for one (not auto rotation)
  bool following_window = false;
  Notification<int, int> on_resize;
};

State& S() {
  static State s;
  return s;
}

const char* Name(ScreenOrientation o) {
  switch (o) {
    case ScreenOrientation::kPortrait:
      return "portrait";
    case ScreenOrientation::kPortraitUpsideDown:
      return "portrait upside down";
    case ScreenOrientation::kLandscapeLeft:
      return "landscape left";
    case ScreenOrientation::kLandscapeRight:
      return "landscape right";
    case ScreenOrientation::kAutoRotation:
      return "auto rotation";
  }
  return "?";
}

}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }

void Screen::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    Log("Screen size ignored: " + std::to_string(width) + "x" + std::to_string(height));
    return;
  }
  S().width = width;
  S().height = height;
}

void Screen::FollowWindow(int width, int height) {
  State& s = S();
  if (width <= 0 || height <= 0) return;
  // A module that fixed its orientation keeps it, as on a phone turned against the lock:
  // the screen keeps its long side where the module wants it and the window shows it
  // letterboxed.
  const bool landscape = s.orientation == ScreenOrientation::kLandscapeLeft ||
                         s.orientation == ScreenOrientation::kLandscapeRight;
  const bool turned =
      s.orientation_fixed && width != height && (landscape ? height > width : width > height);
  if (turned) std::swap(width, height);
  if (width == s.width && height == s.height) return;
  s.width = width;
  s.height = height;
  Log("Screen resized to " + std::to_string(width) + "x" + std::to_string(height) +
      " with the window" + (turned ? " (kept in the orientation the module fixed)" : ""));
  s.following_window = true;
  s.on_resize(width, height);
  s.following_window = false;
}

bool Screen::followingWindow() { return S().following_window; }

ScreenOrientation Screen::orientation() { return S().orientation; }

void Screen::SetOrientation(ScreenOrientation orientation) {
  State& s = S();
  s.orientation = orientation;
  s.orientation_fixed = orientation != ScreenOrientation::kAutoRotation;
  bool landscape = orientation == ScreenOrientation::kLandscapeLeft ||
                   orientation == ScreenOrientation::kLandscapeRight;
  bool portrait = orientation == ScreenOrientation::kPortrait ||
                  orientation == ScreenOrientation::kPortraitUpsideDown;
  bool turn = (landscape && s.height > s.width) || (portrait && s.width > s.height);
  Log(std::string("Screen orientation: ") + Name(orientation));
  if (!turn) return;
  std::swap(s.width, s.height);
  s.on_resize(s.width, s.height);
}

int Screen::sleepTimeout() { return S().sleep_timeout; }

void Screen::SetSleepTimeout(int timeout) {
  S().sleep_timeout = timeout;
  Log("Screen sleep time-out " +
      std::string(timeout == kNeverSleep ? "set to never sleep"
                                         : "set to " + std::to_string(timeout)) +
      " (a desktop screen is left as it is)");
}

Notification<int, int>& Screen::onResize() { return S().on_resize; }

void Screen::Reset() {
  State& s = S();
  s.width = 1280;
  s.height = 720;
  s.orientation = ScreenOrientation::kLandscapeLeft;
  s.sleep_timeout = kSystemSetting;
  s.orientation_fixed = false;
  s.following_window = false;
  s.on_resize.Clear();
}

}  // namespace engine
