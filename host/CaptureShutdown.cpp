#include "host/CaptureShutdown.h"

#include <chrono>
#include <string>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/media/GallerySaver.h"
#include "engine/media/Mp4Recorder.h"
#include "module/capture/Recorder.h"

namespace kiln::host {

void FinishCaptures(engine::World& world, double seconds) {
  int stopped = 0;
  // Copied first: stopping touches no scene objects, but the roots may be reordered.
  const std::vector<engine::Transform*> roots = world.roots();
  for (engine::Transform* root : roots) {
    for (Recorder* r : root->gameObject()->GetComponentsInChildren<Recorder>(true)) {
      if (!r->isRecording()) continue;
      r->StopRecording();
      ++stopped;
    }
  }
  if (stopped > 0) engine::Log("Finishing " + std::to_string(stopped) + " video(s) before the end");
  // The encoders finish on their threads and hand their files over through the main-thread
  // queue; the gallery copies on threads of its own and reports the same way.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    engine::MainThreadQueue::Drain();
    if (engine::media::Mp4Recorder::Unfinished() == 0 &&
        engine::media::GallerySaver::Pending() == 0 && engine::MainThreadQueue::Pending() == 0) {
      return;
    }
    if (std::chrono::steady_clock::now() >= until) {
      engine::Log("The run ended before every video was finished and saved");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace kiln::host
