#pragma once

#include <string>

namespace engine::app {

// Application-wide settings the module asks of the platform.
class Application {
 public:
  // Frames per second the windowed runner paces itself to; -1 leaves the runner's own rate.
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  // The module's own folder for files it keeps ($XDG_DATA_HOME/kiln, else
  // ~/.local/share/kiln); the runner may point it elsewhere. Made on first use.
  static std::string persistentDataPath();
  static void SetPersistentDataPath(const std::string& folder);
  static void Reset();
};

}  // namespace engine::app
