#include "engine/face/FacePipeline.h"

#include <cmath>
#include <opencv2/calib3d.hpp>

#include "engine/core/Log.h"

namespace engine::face {

FaceRegion RegionFromDetection(const FaceDetection& d) {
  FaceRegion r;
  const cv::Point2f a = d.keypoints[static_cast<int>(FaceKeypoint::kEyeA)];
  const cv::Point2f b = d.keypoints[static_cast<int>(FaceKeypoint::kEyeB)];
  // Eyes at (100, 100) and (140, 140) give an angle of pi/4, and the crop is turned by as much to
  // level them.
  r.angle = std::atan2(b.y - a.y, b.x - a.x);
  r.center = {d.box.x + d.box.width * 0.5f, d.box.y + d.box.height * 0.5f};
  r.size = std::max(d.box.width, d.box.height) * 1.5f;
  return r;
}

FacePipeline::FacePipeline(const FaceModelFiles& files, Options options)
    : options_(options),
      front_(files.detector_front, FaceDetector::Range::kFront128),
      landmarker_(files.landmarks),
      canonical_(CanonicalFace::Load(files.canonical_mesh)) {
  if (options_.use_back_detector)
    back_ = std::make_unique<FaceDetector>(files.detector_back, FaceDetector::Range::kBack256);
}

FacePipeline::~FacePipeline() = default;

// The next picture starts with a detection and an unguided pose solve; the statistics and the
// frame count run on.
void FacePipeline::Reset() {
  region_.reset();
  filters_.clear();
  have_pose_ = false;
}

std::optional<FaceRegion> FacePipeline::Detect(const cv::Mat& bgr) {
  ++stats_.detections;
  auto faces = front_.Detect(bgr);
  if (faces.empty() && back_) faces = back_->Detect(bgr);
  if (faces.empty()) return std::nullopt;
  // Detections come strongest first, so the front one is the face to follow.
  return RegionFromDetection(faces.front());
}

TrackedFace FacePipeline::Process(const cv::Mat& bgr, double t, float focal) {
  TrackedFace face;
  face.image_width = bgr.cols;
  face.image_height = bgr.rows;
  // Empty pictures are numbered too, as the count moves before they are turned away.
  face.frame_index = frames_++;
  if (bgr.empty()) return face;
  LandmarkResult lm;
  // A tracked region first; when it has lost the face, one fresh detection in this same
  // picture, so a face that moved fast is found again without a gap.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Remembers where the region came from: a failed tracked region earns the second attempt,
    // while a failed fresh detection ends the loop, since detecting again in the same picture
    // would change nothing.
    const bool tracking = region_.has_value();
    if (!tracking) {
      region_ = Detect(bgr);
      if (!region_) break;
    }
    lm = landmarker_.Run(bgr, *region_);
    if (lm.presence >= options_.presence_threshold) break;
    region_.reset();
    filters_.clear();
    // Landmarks below the threshold are thrown away, because the check after the loop takes any
    // points left here as a found face.
    lm = {};
    if (!tracking) break;
  }
  if (lm.points.empty()) {
    have_pose_ = false;
    return face;
  }
  ++stats_.tracked;
  // Taken from the raw points, so the crop follows the face without the filters' lag, and set
  // before Smooth, which reads the region's size.
  region_ = RegionFromLandmarks(lm.points);
  if (options_.smooth) Smooth(lm.points, t);
  face.found = true;
  face.presence = lm.presence;
  face.landmarks.reserve(lm.points.size());
  for (const auto& p : lm.points) face.landmarks.push_back({p.x, p.y, p.z});
  SolvePose(face, focal);
  return face;
}

void FacePipeline::Smooth(std::vector<cv::Point3f>& points, double t) {
  // The face is split into where it is (centre, size and roll, from all points together)
  // and its shape in its own frame. The placement is filtered lightly: it is the mean of
  // many points, so already steady, and must follow the head without lag. The shape hardly
  // moves when the head does, so its filter can be strong without dragging behind.
  const size_t n = points.size();
  if (n <= 263) return;
  cv::Point2f c(0, 0);
  for (const auto& p : points) c += cv::Point2f(p.x, p.y);
  c *= 1.0f / n;
  double ss = 0;
  for (const auto& p : points) ss += (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y);
  const float size = static_cast<float>(std::sqrt(ss / n));
  if (!(size > 1e-3f)) return;
  const cv::Point3f ea = points[33], eb = points[263];
  const float angle = std::atan2(eb.y - ea.y, eb.x - ea.x);

  if (filters_.size() != n * 3 + 4) {
    filters_.clear();
    // Placement: centre in pixels (speeds scaled by the face's size), size, roll.
    const float beta = options_.beta * 100.0f / size;
    filters_.assign(2, OneEuroFilter(options_.min_cutoff * 2, beta));
    filters_.push_back(OneEuroFilter(options_.min_cutoff * 2, options_.beta));
    filters_.push_back(OneEuroFilter(options_.min_cutoff * 2, options_.beta * 10));
    // Shape, in units of the face's size.
    filters_.resize(n * 3 + 4, OneEuroFilter(options_.min_cutoff * 0.5f, options_.beta));
    last_angle_ = angle;
  }
  // Roll unwrapped, so a turn past ±180° does not jump.
  float unwrapped = angle;
  while (unwrapped - last_angle_ > 3.14159265f) unwrapped -= 2 * 3.14159265f;
  while (unwrapped - last_angle_ < -3.14159265f) unwrapped += 2 * 3.14159265f;
  last_angle_ = unwrapped;

  const float co = std::cos(-angle), si = std::sin(-angle);
  const cv::Point2f fc(filters_[0].Filter(c.x, t), filters_[1].Filter(c.y, t));
  const float fs = filters_[2].Filter(size, t);
  const float fa = filters_[3].Filter(unwrapped, t);
  const float fco = std::cos(fa), fsi = std::sin(fa);
  for (size_t i = 0; i < n; ++i) {
    const float dx = (points[i].x - c.x) / size, dy = (points[i].y - c.y) / size;
    OneEuroFilter* f = &filters_[4 + i * 3];
    const float u = f[0].Filter(co * dx - si * dy, t);
    const float v = f[1].Filter(si * dx + co * dy, t);
    const float w = f[2].Filter(points[i].z / size, t);
    points[i] = {fc.x + fs * (fco * u - fsi * v), fc.y + fs * (fsi * u + fco * v), w * fs};
  }
}

void FacePipeline::SolvePose(TrackedFace& face, float focal) {
  if (!canonical_ || face.landmarks.size() != canonical_->positions.size()) return;
  std::vector<cv::Point3f> model;
  std::vector<cv::Point2f> image;
  model.reserve(face.landmarks.size());
  image.reserve(face.landmarks.size());
  for (size_t i = 0; i < face.landmarks.size(); ++i) {
    const Vec3& c = canonical_->positions[i];
    // Camera axes: y down, z away from the camera.
    model.emplace_back(c.x, -c.y, -c.z);
    image.emplace_back(face.landmarks[i].x, face.landmarks[i].y);
  }
  const cv::Matx33d k(focal, 0, face.image_width * 0.5, 0, focal, face.image_height * 0.5, 0, 0, 1);
  try {
    const bool ok = cv::solvePnP(model, image, k, cv::noArray(), rvec_, tvec_, have_pose_,
                                 cv::SOLVEPNP_ITERATIVE);
    have_pose_ = ok && tvec_.at<double>(2) > 0;
  } catch (const cv::Exception& e) {
    Log(std::string("face: head pose failed: ") + e.what());
    have_pose_ = false;
  }
  if (!have_pose_) return;
  face.pose_valid = true;
  face.rotation_vector = {static_cast<float>(rvec_.at<double>(0)),
                          static_cast<float>(rvec_.at<double>(1)),
                          static_cast<float>(rvec_.at<double>(2))};
  face.translation = {static_cast<float>(tvec_.at<double>(0)),
                      static_cast<float>(tvec_.at<double>(1)),
                      static_cast<float>(tvec_.at<double>(2))};
}

}  // namespace engine::face
