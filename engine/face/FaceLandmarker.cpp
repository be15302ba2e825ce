/*
 * Cuts a turned square out of the picture, runs the landmark network on it and maps the points
 * back with the same matrix that made the crop. RegionFromLandmarks turns such points into the
 * square for the next picture, so a face can be followed without detecting it again. The presence
 * score is only reported; dropping weak results is left to the caller.
 */
#include "engine/face/FaceLandmarker.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "engine/face/FaceDetector.h"

namespace engine::face {
namespace {
// Outer corners of the eyes: the first shows on the left of an unmirrored picture.
constexpr int kEyeCornerA = 33;
constexpr int kEyeCornerB = 263;
}  // namespace

// With size 384, crop 192, angle 0 and centre (500, 300) the scale is 2: crop pixel (0, 0) lands
// on (308, 108) and (96, 96) on the centre.
cv::Matx23f FaceRegion::CropToPicture(int crop) const {
  const float s = size / crop, c = std::cos(angle) * s, n = std::sin(angle) * s;
  const float h = crop * 0.5f;
  // p = center + R * (q - h) * s
  return {c, -n, center.x - c * h + n * h, n, c, center.y - n * h - c * h};
}

FaceLandmarker::FaceLandmarker(const std::string& onnx_path) {
  net_ = ReadOnnxNet(onnx_path, "face landmarks");
  outputs_ = {"landmarks", "presence"};
}

LandmarkResult FaceLandmarker::Run(const cv::Mat& bgr, const FaceRegion& region) {
  LandmarkResult r;
  // Negated so a NaN size is refused too; the result then has no points and presence 0.
  if (bgr.empty() || !(region.size > 1)) return r;
  const cv::Matx23f to_picture = region.CropToPicture(kInput);
  cv::Mat crop;
  // The matrix already maps crop to picture, the direction the warp samples in; without
  // WARP_INVERSE_MAP OpenCV would invert it first. Parts outside the picture come out black.
  cv::warpAffine(bgr, crop, cv::Mat(to_picture), cv::Size(kInput, kInput),
                 cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT);
  cv::Mat blob =
      cv::dnn::blobFromImage(crop, 1.0 / 255.0, cv::Size(), cv::Scalar(), true, false, CV_32F);
  net_.setInput(blob);
  std::vector<cv::Mat> out;
  net_.forward(out, outputs_);
  if (out.size() != 2 || out[0].total() != 468 * 3 || out[1].total() != 1)
    throw std::runtime_error("face landmarks: unexpected output shapes");
  const float* p = out[0].ptr<float>();
  const float logit = std::clamp(out[1].ptr<float>()[0], -80.0f, 80.0f);
  r.presence = 1.0f / (1.0f + std::exp(-logit));
  // Depth gets the crop's scale, so it stays in proportion to x and y.
  const float zscale = region.size / kInput;
  r.points.resize(468);
  for (int i = 0; i < 468; ++i) {
    const float x = p[i * 3], y = p[i * 3 + 1], z = p[i * 3 + 2];
    r.points[i] = {to_picture(0, 0) * x + to_picture(0, 1) * y + to_picture(0, 2),
                   to_picture(1, 0) * x + to_picture(1, 1) * y + to_picture(1, 2), z * zscale};
  }
  return r;
}

FaceRegion RegionFromLandmarks(const std::vector<cv::Point3f>& points, float scale) {
  FaceRegion r;
  // Too few points give size 0, which Run refuses.
  if (points.size() <= static_cast<size_t>(kEyeCornerB)) return r;
  const cv::Point2f a(points[kEyeCornerA].x, points[kEyeCornerA].y);
  const cv::Point2f b(points[kEyeCornerB].x, points[kEyeCornerB].y);
  r.angle = std::atan2(b.y - a.y, b.x - a.x);
  // The box of the points in the upright frame, so a tilted face gets a tight square.
  const float c = std::cos(-r.angle), s = std::sin(-r.angle);
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const auto& p : points) {
    // Turned about the picture's origin, not the face, so the box centre has to be turned back
    // below.
    const float u = c * p.x - s * p.y, v = s * p.x + c * p.y;
    x0 = std::min(x0, u);
    x1 = std::max(x1, u);
    y0 = std::min(y0, v);
    y1 = std::max(y1, v);
  }
  const float cu = (x0 + x1) * 0.5f, cv_ = (y0 + y1) * 0.5f;
  // Back to picture axes.
  r.center = {std::cos(r.angle) * cu - std::sin(r.angle) * cv_,
              std::sin(r.angle) * cu + std::cos(r.angle) * cv_};
  // An upright box of 200x240 at scale 1.5 gives a side of 360.
  r.size = std::max(x1 - x0, y1 - y0) * scale;
  return r;
}

}  // namespace engine::face
