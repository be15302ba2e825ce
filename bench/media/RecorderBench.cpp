// What recording costs, at the face-paint scene's video size (720x1280):
//   1. the encoder's sustained frames per second (conversion, scaling and H.264 at the set
//      bit rate) when frames are handed over as fast as it takes them;
//   2. the main thread's extra CPU time per recorded frame (the GPU scale, the
//      pixel-buffer read-back and the hand-over), from frames drawn with and without a
//      drawn-frame feed;
//   3. frames dropped or missed over a real-time recording at 60 drawn frames a second
//      (default 60 s; the first argument sets the seconds).
// Run it on the cores you mean to measure, e.g. `taskset -c 2,3 recorder_bench`.

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/media/DrawnFrameFeed.h"
#include "engine/media/Mp4Recorder.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/SceneCamera.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

media::RecorderSettings Settings(const fs::path& file) {
  media::RecorderSettings s;
  s.width = 720;
  s.height = 1280;
  s.path = file.string();
  return s;
}

double EncoderFps(const fs::path& dir) {
  media::Mp4Recorder recorder(Settings(dir / "throughput.mp4"), nullptr);
  const int frames = 300;
  // A camera-like picture: smooth shading that moves a little every frame, made up front
  // so the figure is the encoder's alone.
  std::vector<std::vector<std::uint8_t>> pictures(30, std::vector<std::uint8_t>(720 * 1280 * 4));
  for (int f = 0; f < 30; ++f) {
    for (int y = 0; y < 1280; ++y) {
      for (int x = 0; x < 720; ++x) {
        std::uint8_t* p = &pictures[f][(static_cast<std::size_t>(y) * 720 + x) * 4];
        const int dx = x - 360 - f * 4, dy = y - 640;
        p[0] = static_cast<std::uint8_t>(120 + (dx * dx + dy * dy) / 4000);
        p[1] = static_cast<std::uint8_t>((x + f * 3) / 4);
        p[2] = static_cast<std::uint8_t>(y / 6);
        p[3] = 255;
      }
    }
  }
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    const auto& rgba = pictures[static_cast<std::size_t>(i % 30)];
    while (!recorder.CommitFrame(rgba.data(), 720, 1280, true, i / 30.0)) usleep(500);
  }
  recorder.Dispose();
  recorder.Wait();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return frames / seconds;
}

struct Scene {
  render::FrameRenderer frame;
  World world;
  render::SceneCamera* camera = nullptr;
  bool Open() {
    const auto o = render::DisplayOptions::Offscreen(720, 1280);
    if (!frame.Open(o)) return false;
    world.onRender.Add([this] { frame.Render(world); });
    camera = world.CreateGameObject("Main Camera")->AddComponent<render::SceneCamera>();
    return true;
  }
  // One frame; the main thread's CPU seconds for it.
  double Frame(int i) {
    camera->backgroundColor = {static_cast<float>(i % 60) / 60, 0.4f, 0.6f, 1};
    const double t0 = ThreadCpuSeconds();
    world.Step(1.0 / 60);
    frame.Present();
    return ThreadCpuSeconds() - t0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SetStderrLogging(false);
  const double realtime_seconds = argc > 1 ? std::atof(argv[1]) : 60;
  fs::path dir = fs::temp_directory_path() / ("kiln-recorder-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The cores this process may run on (taskset), not the machine's.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = sched_getaffinity(0, sizeof(allowed), &allowed) == 0
                        ? CPU_COUNT(&allowed)
                        : static_cast<int>(std::thread::hardware_concurrency());
  std::printf("cores available: %d\n", cores);

  std::printf("encoder, 720x1280 H.264 at 5909760 bit/s: %.1f frames/s sustained\n",
              EncoderFps(dir));

  Scene scene;
  if (!scene.Open()) {
    std::printf("no off-screen display: the frame figures are skipped\n");
    return 0;
  }
  const int n = 240;
  double plain = 0, recorded = 0;
  for (int i = 0; i < n; ++i) plain += scene.Frame(i);
  {
    auto recorder = std::make_shared<media::Mp4Recorder>(Settings(dir / "cost.mp4"), nullptr);
    auto clock =
        std::make_shared<media::RecordingClock>([&scene] { return scene.world.time().time; });
    media::DrawnFrameFeed input(recorder, clock);
    for (int i = 0; i < n; ++i) recorded += scene.Frame(i);
    input.Dispose();
    recorder->Dispose();
    recorder->Wait();
  }
  // Half the drawn frames are recorded (30 of 60 a second).
  std::printf(
      "main thread: %.3f ms a drawn frame, %.3f ms while recording: %.3f ms extra per "
      "recorded frame\n",
      plain / n * 1e3, recorded / n * 1e3, (recorded - plain) / (n / 2.0) * 1e3);

  {
    auto recorder = std::make_shared<media::Mp4Recorder>(Settings(dir / "realtime.mp4"), nullptr);
    auto clock = std::make_shared<media::RecordingClock>();
    media::DrawnFrameFeed input(recorder, clock);
    auto next = std::chrono::steady_clock::now();
    const auto end = next + std::chrono::duration<double>(realtime_seconds);
    int i = 0;
    while (std::chrono::steady_clock::now() < end) {
      scene.Frame(i++);
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
    input.Dispose();
    recorder->Dispose();
    recorder->Wait();
    const auto st = recorder->stats();
    std::printf(
        "real time, %.0f s at 60 drawn frames/s: %lld frames encoded, %lld dropped by the "
        "encoder queue, %lld not read back in time\n",
        realtime_seconds, static_cast<long long>(st.frames_encoded),
        static_cast<long long>(st.frames_dropped), static_cast<long long>(input.frames_missed()));
  }
  fs::remove_all(dir);
  return 0;
}
