#pragma once

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <string>
#include <vector>

namespace engine::face {

// A square part of the picture, turned by `angle` (radians, image axes: positive turns x
// toward y) around its centre, in which the face sits upright.
struct FaceRegion {
  cv::Point2f center;
  float size = 0;
  float angle = 0;

  // Crop pixel (0..crop) -> picture pixel.
  cv::Matx23f CropToPicture(int crop) const;
};

struct LandmarkResult {
  std::vector<cv::Point3f> points;  // picture pixels; z in the same scale
  float presence = 0;               // 0..1
};

// The 468-point face landmark model on OpenCV's dnn: the region is cut out of the picture,
// turned upright and scaled to the model's 192x192 input.
class FaceLandmarker {
 public:
  static constexpr int kInput = 192;

  // Throws std::runtime_error naming the file when the model cannot be read.
  explicit FaceLandmarker(const std::string& onnx_path);

  LandmarkResult Run(const cv::Mat& bgr, const FaceRegion& region);

 private:
  cv::dnn::Net net_;
  std::vector<std::string> outputs_;
};

// The region for the next picture: around the points, turned by the line through the two
// outer eye corners, enlarged by `scale` around its centre.
FaceRegion RegionFromLandmarks(const std::vector<cv::Point3f>& points, float scale = 1.5f);

}  // namespace engine::face
