/*
 * Scores the tracker against a clip whose motion is known exactly. Landmarks found on the still
 * first frame are taken back to photo coordinates, and each frame's known transform carries them
 * forward as the truth for that frame. The gap between tracked and true points gives the error,
 * and its change between neighbouring tracked frames the jitter.
 */
#include "engine/face/ClipAccuracy.h"

#include <algorithm>
#include <chrono>
#include <opencv2/imgproc.hpp>

namespace engine::face {
namespace {
cv::Point2f Apply(const cv::Matx23f& m, cv::Point2f p) {
  return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2), m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2)};
}
double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}
}  // namespace

ClipAccuracy ClipAccuracy::Measure(const FaceModelFiles& models, const KnownMotionClip& clip,
                                   const cv::Mat& photo, FacePipeline::Options options) {
  ClipAccuracy out;
  // 0.57735 is tan 30°, so a 720-pixel-high clip gets a focal length of about 624 pixels.
  const float focal = clip.height / (2 * 0.57735f);  // a 60° vertical view
  // The reference: the still first frame, tracked until the region settles, taken back
  // to the photo.
  std::vector<cv::Point2f> reference;
  {
    FacePipeline still(models, {.smooth = false, .use_back_detector = options.use_back_detector});
    const cv::Mat first = clip.Frame(photo, 0);
    TrackedFace f;
    // The first pass crops around the detector's box and the later ones around the previous
    // landmarks, so only the last result is kept.
    for (int i = 0; i < 4; ++i) f = still.Process(first, i, focal);
    if (!f.found) return out;
    cv::Matx23f back;
    cv::invertAffineTransform(clip.PhotoToFrame(0), back);
    for (const Vec3& p : f.landmarks) reference.push_back(Apply(back, {p.x, p.y}));
    FaceDetector detector(models.detector_front, FaceDetector::Range::kFront128);
    // An untimed run first, so the network's one-time set-up stays out of the mean.
    detector.Detect(first);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) detector.Detect(first);
    out.detect_ms = Ms(std::chrono::steady_clock::now() - start) / 10;
  }
  FacePipeline pipeline(models, options);
  std::vector<cv::Point2f> last_residual;
  double jitter_sum = 0;
  int jitter_count = 0;
  double error_sum = 0;
  std::chrono::steady_clock::duration track_time{};
  for (int i = 0; i < clip.frames; ++i) {
    const cv::Mat frame = clip.Frame(photo, i);
    const auto start = std::chrono::steady_clock::now();
    const TrackedFace f = pipeline.Process(frame, i / clip.fps, focal);
    // Frame 0 carries the first detection and network set-up, so it is left out here and in the
    // divisor below.
    if (i > 0) track_time += std::chrono::steady_clock::now() - start;
    ++out.frames;
    if (!f.found) {
      // Jitter is not measured across a gap.
      last_residual.clear();
      continue;
    }
    ++out.tracked;
    const cv::Matx23f m = clip.PhotoToFrame(i);
    std::vector<cv::Point2f> residual(reference.size());
    double frame_error = 0;
    for (size_t k = 0; k < reference.size(); ++k) {
      const cv::Point2f truth = Apply(m, reference[k]);
      residual[k] = cv::Point2f(f.landmarks[k].x, f.landmarks[k].y) - truth;
      frame_error += cv::norm(residual[k]);
    }
    frame_error /= reference.size();
    error_sum += frame_error;
    out.max_error = std::max(out.max_error, frame_error);
    // A constant offset adds to the error but not to the jitter: residuals of (2, 0) in both
    // frames give 2 and 0.
    if (!last_residual.empty()) {
      double j = 0;
      for (size_t k = 0; k < residual.size(); ++k) j += cv::norm(residual[k] - last_residual[k]);
      jitter_sum += j / residual.size();
      ++jitter_count;
    }
    last_residual = std::move(residual);
  }
  if (out.tracked > 0) out.error = error_sum / out.tracked;
  if (jitter_count > 0) out.jitter = jitter_sum / jitter_count;
  if (out.frames > 1) out.track_ms = Ms(track_time) / (out.frames - 1);
  return out;
}

}  // namespace engine::face
