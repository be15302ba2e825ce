#pragma once

#include <string>

namespace kiln {

// The ways out of the module: back to its own launch scene, or out to the host's game
// centre for the current game.
class AppControllerBinding {
 public:
  static std::string AndroidNativeAnalyticsPackageName;

  static void QuitKiln();
  static void QuitToGameCenter();
  // The host link for the stored game id, percent-encoded as one query value.
  static std::string GameCenterLink();
  // Sends the host's task to the background (the face-paint exit).
  static void MoveTaskToBack();
};

}  // namespace kiln
