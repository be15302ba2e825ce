#pragma once

#include "engine/core/Notification.h"

namespace engine {

enum class ScreenOrientation {
  kPortrait,
  kPortraitUpsideDown,
  kLandscapeLeft,
  kLandscapeRight,
  kAutoRotation
};

// The screen the module draws on: its size in pixels, its orientation and the sleep
// time-out. The runner sets the size from the window (or --screen); the module reads it and
// may turn the screen, which the runner answers by resizing the window.
class Screen {
 public:
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSetting = -2;

  static int width();
  static int height();
  // The size the window really has; no notification.
  static void SetSize(int width, int height);

  static ScreenOrientation orientation();
  // Landscape orientations make the long side horizontal, portrait ones vertical; the new
  // size is announced through onResize so the window follows.
  static void SetOrientation(ScreenOrientation orientation);

  // A desktop screen never dims on its own, so this only records the value and says so.
  static int sleepTimeout();
  static void SetSleepTimeout(int timeout);

  // (width, height) after a change the module asked for.
  static Notification<int, int>& onResize();

  // Back to 1280x720 landscape, no listeners; for tests and a new run.
  static void Reset();
};

}  // namespace engine
