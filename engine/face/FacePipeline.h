#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "engine/face/CanonicalFace.h"
#include "engine/face/FaceDetector.h"
#include "engine/face/FaceLandmarker.h"
#include "engine/face/FaceModels.h"
#include "engine/face/OneEuroFilter.h"
#include "engine/face/TrackedFace.h"

namespace engine::face {

struct PipelineStats {
  int detections = 0;  // pictures on which the detector ran
  int tracked = 0;     // pictures on which landmarks were found
};

// One face through a stream of pictures: the detector finds it, then every picture is
// cropped around the last picture's landmarks (turned upright by the eye line) and the
// landmark model runs on that crop alone; when its presence score drops, the detector looks
// again. Landmarks are smoothed with One-Euro filters (the face's placement and its shape
// apart), and the head pose is solved from the canonical face against them.
class FacePipeline {
 public:
  struct Options {
    float presence_threshold = 0.5f;
    // One-Euro filters: the face's placement gets twice `min_cutoff` (Hz), its shape half
    // of it; `beta` raises the cut-off with speed (centre speeds per 100 pixels of face).
    float min_cutoff = 2.0f;
    float beta = 0.5f;
    bool smooth = true;
    bool use_back_detector = true;  // the 256x256 model when the 128x128 one finds nothing
  };

  // Throws std::runtime_error when a model cannot be read.
  FacePipeline(const FaceModelFiles& files, Options options);
  explicit FacePipeline(const FaceModelFiles& files) : FacePipeline(files, Options{}) {}
  ~FacePipeline();

  // Tracks the face in one picture (BGR) taken at `t` seconds; `focal` is the camera's
  // focal length in pixels of this picture (for the head pose).
  TrackedFace Process(const cv::Mat& bgr, double t, float focal);
  void Reset();

  const PipelineStats& stats() const { return stats_; }

 private:
  std::optional<FaceRegion> Detect(const cv::Mat& bgr);
  void Smooth(std::vector<cv::Point3f>& points, double t);
  void SolvePose(TrackedFace& face, float focal);

  Options options_;
  FaceDetector front_;
  std::unique_ptr<FaceDetector> back_;
  FaceLandmarker landmarker_;
  std::optional<CanonicalFace> canonical_;
  std::optional<FaceRegion> region_;
  std::vector<OneEuroFilter> filters_;
  float last_angle_ = 0;
  bool have_pose_ = false;
  cv::Mat rvec_, tvec_;
  PipelineStats stats_;
  std::uint64_t frames_ = 0;
};

// A region around a detected face, upright by its eyes, large enough for the whole face.
FaceRegion RegionFromDetection(const FaceDetection& d);

}  // namespace engine::face
