// Face tracking on 2 threads at 640x480: detection and landmark tracking per frame, the
// tracked frames per second with the mask drawn, and the landmark error and jitter on the
// known-motion clip. Prints one figure a line.
//
//   build/bench/face/face_bench [SECONDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "engine/app/Screen.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/face/ClipAccuracy.h"
#include "engine/face/FaceTracker.h"
#include "engine/face/FaceTypes.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/RenderTypes.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the demo scene on the clip for `seconds` of wall time, drawing every frame.
void TrackedFps(double seconds) {
  using namespace engine;
  render::FrameRenderer frame;
  const auto options = render::DisplayOptions::Offscreen(640, 480);
  if (!frame.Open(options)) {
    std::printf("tracked fps: no display\n");
    return;
  }
  World world;
  face::FaceTracker::SetDefaultSource(FACE_BENCH_CLIP);
  world.LoadSceneFile(Resources::ScenesRoot() / "face_demo.json");
  face::FaceTracker* tracker = face::FaceTracker::Active();
  if (!tracker) {
    std::printf("tracked fps: the demo scene has no tracker\n");
    return;
  }
  // One frame on the wall clock, drawn every time as on a camera that delivers each one.
  auto last = Clock::now();
  const auto step = [&] {
    const auto now = Clock::now();
    world.Step(std::chrono::duration<double>(now - last).count());
    last = now;
    frame.Invalidate();
    frame.Render(world);
    frame.Present();
  };
  // Warm up: the models load and the face is found.
  const auto warm_until = Clock::now() + std::chrono::seconds(10);
  while (!tracker->faceVisible() && Clock::now() < warm_until) step();
  const long long first = tracker->framesReceived();
  long long drawn = 0, visible = 0;
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
    step();
    ++drawn;
    if (tracker->faceVisible()) ++visible;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("frames drawn with the mask: %.1f fps (face shown in %lld of %lld)\n", drawn / wall,
              visible, drawn);
  std::printf("tracked frames per second with the mask drawn: %.1f (goal >= 60)\n",
              (tracker->framesReceived() - first) / wall);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("LP_NUM_THREADS", "2", 0);
  cv::setNumThreads(2);
  engine::SetStderrLogging(false);
  engine::render::RegisterRenderTypes();
  engine::face::RegisterFaceTypes();

  const auto models = engine::face::FaceModelFiles::Find();
  if (!models.Complete()) {
    std::printf("face models missing (%s): run tools/fetch_face_models.sh\n",
                models.FirstMissing().c_str());
    return 1;
  }
  const cv::Mat photo = cv::imread(FACE_BENCH_PHOTO, cv::IMREAD_COLOR);
  engine::face::KnownMotionClip clip;
  clip.centre = {224, 125};
  std::printf("face tracking at %dx%d on 2 threads, known-motion clip of %d frames\n", clip.width,
              clip.height, clip.frames);
  for (float noise : {0.0f, 8.0f}) {
    clip.noise = noise;
    for (bool smooth : {false, true}) {
      const auto a = engine::face::ClipAccuracy::Measure(models, clip, photo, {.smooth = smooth});
      std::printf(
          "%s, %s: tracked %d/%d, landmark error %.2f px (worst frame %.2f), jitter %.2f px\n",
          noise > 0 ? "noisy camera" : "clean clip", smooth ? "One-Euro filter" : "raw", a.tracked,
          a.frames, a.error, a.max_error, a.jitter);
      if (noise == 0 && smooth) {
        std::printf("detection: %.2f ms per frame (whole 640x480 picture)\n", a.detect_ms);
        std::printf("landmark tracking: %.2f ms per frame (crop, landmarks, filter, pose)\n",
                    a.track_ms);
      }
    }
  }
  TrackedFps(seconds);
  return 0;
}
