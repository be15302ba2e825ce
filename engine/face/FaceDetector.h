#pragma once

#include <array>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <string>
#include <vector>

namespace engine::face {

// One face found by the detector, in pixels of the picture it was given.
struct FaceDetection {
  float score = 0;
  cv::Rect2f box;
  // Right eye, left eye (as seen in the picture: the first is on the left), nose tip,
  // mouth centre, right ear, left ear.
  std::array<cv::Point2f, 6> keypoints;
};

enum class FaceKeypoint { kEyeA = 0, kEyeB = 1, kNose = 2, kMouth = 3, kEarA = 4, kEarB = 5 };

// An ONNX network on OpenCV's own CPU back end; throws std::runtime_error naming `what`
// and the file when it cannot be read.
cv::dnn::Net ReadOnnxNet(const std::string& path, const std::string& what);

// Anchor centres, in 0..1 of the model's square input: for each layer, a grid of
// `cells` x `cells` with `per_cell` anchors at each cell centre.
std::vector<cv::Point2f> MakeAnchors(const std::vector<std::pair<int, int>>& layers);

// Turns the model's raw outputs into faces in input pixels: scores are logits, boxes hold
// 16 values per anchor (centre offset x, y, width, height, then six keypoint offsets),
// all in input pixels and relative to the anchor centre. Faces below `min_score` are
// dropped, overlapping ones merged by a score-weighted average (IoU above `iou`).
std::vector<FaceDetection> DecodeDetections(const float* scores, const float* boxes,
                                            const std::vector<cv::Point2f>& anchors,
                                            float input_size, float min_score, float iou);

// The short-range (128x128) or long-range (256x256) face detector on OpenCV's dnn.
class FaceDetector {
 public:
  enum class Range { kFront128, kBack256 };

  // Throws std::runtime_error naming the file when the model cannot be read.
  FaceDetector(const std::string& onnx_path, Range range);

  // Faces in the picture (BGR, any size), strongest first. The picture is letterboxed
  // onto the square input, so faces keep their shape.
  std::vector<FaceDetection> Detect(const cv::Mat& bgr, float min_score = 0.6f);

  int input_size() const { return input_size_; }

 private:
  cv::dnn::Net net_;
  int input_size_;
  std::vector<cv::Point2f> anchors_;
  std::vector<std::string> outputs_;
  int first_layer_anchors_;
  cv::Mat input_;  // NHWC float
};

}  // namespace engine::face
