#include "host/BackStack.h"

namespace kiln::host {

namespace {
// Build indexes of the scene list: 0 the launch scene, 1 the face-paint loader.
constexpr int kLaunchScene = 0;
constexpr int kFacePaintLoader = 1;
}  // namespace

bool BackStack::LeavesModule(int active_scene) {
  return active_scene == kLaunchScene || active_scene == kFacePaintLoader;
}

}  // namespace kiln::host
