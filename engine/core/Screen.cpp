/*
 * Holds the screen's size, orientation and sleep value in one static state that the accessors
 * share. The size changes by two paths: SetSize stores it silently, while SetOrientation swaps the
 * sides if they lie the wrong way and then calls the resize listeners.
 */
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
  // One bad side rejects the pair and keeps the old size, so width and height stay positive.
  if (width <= 0 || height <= 0) {
    Log("Screen size ignored: " + std::to_string(width) + "x" + std::to_string(height));
    return;
  }
  S().width = width;
  S().height = height;
}

ScreenOrientation Screen::orientation() { return S().orientation; }

void Screen::SetOrientation(ScreenOrientation orientation) {
  State& s = S();
  s.orientation = orientation;
  bool landscape = orientation == ScreenOrientation::kLandscapeLeft ||
                   orientation == ScreenOrientation::kLandscapeRight;
  bool portrait = orientation == ScreenOrientation::kPortrait ||
                  orientation == ScreenOrientation::kPortraitUpsideDown;
  // At 1280x720, portrait turns the screen to 720x1280, while a change between the two landscape
  // values swaps nothing. A square screen and auto rotation never turn.
  bool turn = (landscape && s.height > s.width) || (portrait && s.width > s.height);
  Log(std::string("Screen orientation: ") + Name(orientation));
  if (!turn) return;
  std::swap(s.width, s.height);
  // Called last, so a listener that reads the accessors already finds the new orientation and
  // size.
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
  // Clearing leaves the token counter running, so a token from before the reset matches no
  // listener added later.
  s.on_resize.Clear();
}

}  // namespace engine
