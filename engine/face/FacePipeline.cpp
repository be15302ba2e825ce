/*
 * Turns a stream of pictures into one tracked face by passing three things from call to call: the
 * region to crop next, the landmark filters and the last head pose. Each successful picture renews
 * them; a failed one drops them, so the next face starts without traces of the old one. Pictures
 * should therefore come from one stream, in order of time. Within a call the steps build on each
 * other: region, landmarks, next region, smoothing, then pose.
 */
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
  // Speeds are taken relative to the face's size, so the filter behaves the same near and
  // far from the camera.
  const float size = region_ ? std::max(region_->size, 1.0f) : 100.0f;
  // A region 200 pixels wide halves the configured beta, one of 50 doubles it.
  const float beta = options_.beta * 100.0f / size;
  // Each point has three filters in a row, for x, y and z, so 468 points need 1404. After a loss
  // the list is empty and fresh filters are made here.
  if (filters_.size() != points.size() * 3) {
    filters_.assign(points.size() * 3, OneEuroFilter(options_.min_cutoff, beta));
  }
  for (size_t i = 0; i < points.size(); ++i) {
    points[i].x = filters_[i * 3].Filter(points[i].x, t);
    points[i].y = filters_[i * 3 + 1].Filter(points[i].y, t);
    points[i].z = filters_[i * 3 + 2].Filter(points[i].z, t);
  }
}

void FacePipeline::SolvePose(TrackedFace& face, float focal) {
  // Model and picture points are paired by index, so unequal counts leave the face without a valid
  // pose.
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
  // The optical axis is taken to pass through the picture's centre, with the same focal length
  // both ways.
  const cv::Matx33d k(focal, 0, face.image_width * 0.5, 0, focal, face.image_height * 0.5, 0,
                      0, 1);
  try {
    // While have_pose_ is true the solver starts from the last rvec_ and tvec_, which is why they
    // are members. A solution behind the camera is refused and does not serve as the next starting
    // guess.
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
