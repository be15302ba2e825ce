#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/PendingWork.h"
#include "engine/core/Picture.h"
#include "engine/face/FaceModels.h"
#include "engine/face/TrackedFace.h"

namespace engine::face {

// One tracked picture as the main thread receives it.
struct TrackedFrame {
  // RGBA, as captured; null when the camera gave the picture of the frame before again (a
  // still picture tracked once more).
  PictureRef picture;
  TrackedFace face;
  // The run's time the picture stands for: when it was asked for, or for a video file when
  // its frame starts.
  double time = 0;
};

// The camera and the tracking on a thread of their own. The main thread asks for a
// picture at its frame's time (Request) and takes whatever finished since (Take); neither
// waits for the other. While the worker is busy, newer requests replace older ones, so it
// always works on the newest time, and a finished frame not yet taken is replaced by the
// next: at most one frame waits. A video file asked again within one of its frames gives
// nothing new and is not tracked again. The pixel buffers of taken pictures come back
// through Recycle, so a steady stream reuses the same few buffers.
class TrackingWorker {
 public:
  // Starts the thread, which opens the camera and loads the models.
  TrackingWorker(std::string source, FaceModelFiles models);
  ~TrackingWorker();
  TrackingWorker(const TrackingWorker&) = delete;
  TrackingWorker& operator=(const TrackingWorker&) = delete;

  // `focal`: the camera's focal length in picture pixels per picture height (0: a 60°
  // vertical view).
  void Request(double t, float focal_per_height);
  std::optional<TrackedFrame> Take();
  // Hands a picture's pixel buffer back for a later picture (at most kSpareBuffers are kept).
  void Recycle(std::vector<std::uint8_t> buffer);
  static constexpr std::size_t kSpareBuffers = 2;

  // Set once the camera could not be opened, or stopped giving pictures; the reason.
  std::optional<std::string> failure();
  // Whether the models loaded (tracking without them only passes the pictures on).
  bool tracking() const { return tracking_; }

 private:
  void Run();

  std::string source_;
  FaceModelFiles models_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool pending_ = false;
  double pending_t_ = 0;
  float pending_focal_ = 0;
  std::optional<TrackedFrame> done_;
  // Held while a requested picture is not tracked yet, so a virtual clock waits for it.
  PendingWork::Token busy_;
  std::vector<std::vector<std::uint8_t>> spare_;
  std::optional<std::string> failure_;
  std::atomic<bool> tracking_ = false;
  std::thread thread_;
};

}  // namespace engine::face
