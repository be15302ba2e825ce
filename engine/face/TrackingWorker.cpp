#include "engine/face/TrackingWorker.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "engine/core/Log.h"
#include "engine/face/CameraPictureSource.h"
#include "engine/face/FacePipeline.h"

namespace engine::face {
namespace {
// Pictures that fail to read in a row before the camera counts as gone.
constexpr int kMaxFailedReads = 30;
// The tracking thread's niceness: it yields to the main thread and the rasteriser.
constexpr int kNice = 5;

// RGBA with the rows bottom-up, as textures take them, so the main thread uploads the
// pixels as they are; the pixels go into `buffer` (a recycled one when it has the size).
PictureRef ToPicture(const cv::Mat& bgr, std::uint64_t revision, std::vector<std::uint8_t> buffer,
                     cv::Mat& converted) {
  auto p = std::make_shared<Picture>();
  p->width = bgr.cols;
  p->height = bgr.rows;
  buffer.resize(static_cast<std::size_t>(bgr.cols) * bgr.rows * 4);
  p->rgba = std::move(buffer);
  cv::Mat rgba(bgr.rows, bgr.cols, CV_8UC4, p->rgba.data());
  cv::cvtColor(bgr, converted, cv::COLOR_BGR2RGBA);
  cv::flip(converted, rgba, 0);
  p->bottom_up = true;
  p->alpha = false;
  p->name = "camera";
  p->revision = revision;
  return p;
}
}  // namespace

TrackingWorker::TrackingWorker(std::string source, FaceModelFiles models)
    : source_(std::move(source)), models_(std::move(models)) {
  thread_ = std::thread([this] { Run(); });
}

TrackingWorker::~TrackingWorker() {
  {
    // Setting the flag under the lock keeps the worker from missing the wake-up between testing
    // its condition and going to sleep, which would hang the join.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TrackingWorker::Request(double t, float focal_per_height) {
  {
    std::lock_guard lock(mutex_);
    pending_ = true;
    if (!busy_.held() && !failure_) busy_ = PendingWork::Begin();
    pending_t_ = t;
    pending_focal_ = focal_per_height;
  }
  wake_.notify_one();
}

std::optional<TrackedFrame> TrackingWorker::Take() {
  std::lock_guard lock(mutex_);
  std::optional<TrackedFrame> out;
  // The swap leaves the slot empty, so a result is handed out once.
  out.swap(done_);
  return out;
}

void TrackingWorker::Recycle(std::vector<std::uint8_t> buffer) {
  std::lock_guard lock(mutex_);
  if (spare_.size() < kSpareBuffers) spare_.push_back(std::move(buffer));
}

std::optional<std::string> TrackingWorker::failure() {
  std::lock_guard lock(mutex_);
  return failure_;
}

void TrackingWorker::Run() {
  // The frame comes first: on a machine short of cores the drawing must not wait behind the
  // tracking, which takes whatever time is left (and one core of it at most).
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kNice);
  cv::setNumThreads(1);
  CameraPictureSource camera;
  if (!camera.Open(source_)) {
    std::lock_guard lock(mutex_);
    failure_ = camera.error();
    busy_.Release();
    return;
  }
  std::unique_ptr<FacePipeline> pipeline;
  if (const std::string missing = models_.FirstMissing(); !missing.empty()) {
    Log("face: model " + missing +
        " is not there (run tools/fetch_face_models.sh); the "
        "camera picture is shown without tracking");
  } else {
    try {
      pipeline = std::make_unique<FacePipeline>(models_);
      tracking_ = true;
    } catch (const std::exception& e) {
      Log(std::string("face: tracking is off: ") + e.what());
    }
  }
  Log("face: camera " + source_ + " open" + (tracking_ ? ", tracking" : ""));
  std::uint64_t revision = 0;
  int failed_reads = 0;
  // A still picture is tracked again on every request (the landmarks settle on it); a
  // video's frame only once.
  const bool still = CameraPictureSource::IsPictureFile(source_);
  cv::Mat frame, converted;
  for (;;) {
    double t;
    float focal;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || pending_; });
      if (stop_) return;
      pending_ = false;
      t = pending_t_;
      focal = pending_focal_;
    }
    if (!camera.Read(t, frame)) {
      if (++failed_reads >= kMaxFailedReads) {
        std::lock_guard lock(mutex_);
        failure_ = "camera " + source_ + " stopped giving pictures";
        busy_.Release();
        return;
      }
      std::lock_guard lock(mutex_);
      if (!pending_) busy_.Release();
      continue;
    }
    failed_reads = 0;
    const bool fresh = camera.last_read_new();
    if (!fresh && !still) {
      // Nothing new to track: the request is answered all the same.
      std::lock_guard lock(mutex_);
      if (!pending_) busy_.Release();
      continue;
    }
    TrackedFrame out;
    if (!(focal > 0)) focal = 0.5f / std::tan(30.0f * 3.14159265f / 180.0f);
    if (pipeline) {
      try {
        out.face = pipeline->Process(frame, t, focal * frame.rows);
      } catch (const std::exception& e) {
        Log(std::string("face: tracking stopped: ") + e.what());
        pipeline.reset();
        tracking_ = false;
      }
    }
    out.face.image_width = frame.cols;
    out.face.image_height = frame.rows;
    if (fresh) {
      std::vector<std::uint8_t> buffer;
      {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
          buffer = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      out.picture = ToPicture(frame, ++revision, std::move(buffer), converted);
    }
    out.time = t;
    // A video file's frame was the camera's picture from the moment it starts showing, as a
    // device's picture is from when it was taken: the request may come up to a frame later.
    if (!camera.is_device() && !still && camera.fps() > 0) {
      out.time = std::floor(std::max(0.0, t) * camera.fps() + 1e-6) / camera.fps();
    }
    std::lock_guard lock(mutex_);
    // A fresh picture not yet taken must not be lost to a repeat of it.
    if (!out.picture && done_ && done_->picture) out.picture = std::move(done_->picture);
    done_ = std::move(out);
    if (!pending_) busy_.Release();
  }
}

}  // namespace engine::face
