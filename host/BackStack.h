#pragma once

namespace kiln::host {

// The phone's back key as the host's back stack sees it. The module's launch scene and its
// face-paint loader do nothing with the back key (their layouts carry back buttons only),
// so on those screens the key goes past the module to the host, which closes the module's
// activity and shows its own previous screen. That is the way out of the loader the
// face-paint scene's back leads to: the launch scene opens it again for the same scene
// id, and a second loader in one run stays on its empty bar. The face-paint scene, the
// share screen and the tracker keep the key to themselves.
class BackStack {
 public:
  // True when a back key pressed while `active_scene` (a build index of the scene list) is
  // shown leaves the module; -1 (a layout opened by file) keeps the key in the module.
  static bool LeavesModule(int active_scene);
};

}  // namespace kiln::host
