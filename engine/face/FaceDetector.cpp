/*
 * Finds faces with a network whose outputs are offsets from a fixed grid of anchors. A picture is
 * letterboxed into a reused input tensor, the four outputs are joined in anchor order,
 * DecodeDetections turns them into merged faces, and the letterbox is undone to give picture
 * pixels. Score, box and anchor are matched by index alone, so the layer list, the output names
 * and the copy order must change together.
 */
#include "engine/face/FaceDetector.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

namespace engine::face {
namespace {

// The clamp keeps exp within float range: exp(80) is about 5.5e34.
float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-std::clamp(x, -80.0f, 80.0f))); }

// Two 10x10 boxes shifted by 5 along one side share 50 of 150, so 1/3; two empty boxes give 0.
float Iou(const cv::Rect2f& a, const cv::Rect2f& b) {
  const float inter = (a & b).area();
  const float uni = a.area() + b.area() - inter;
  return uni > 0 ? inter / uni : 0;
}

}  // namespace

cv::dnn::Net ReadOnnxNet(const std::string& path, const std::string& what) {
  cv::dnn::Net net;
  try {
    net = cv::dnn::readNetFromONNX(path);
  } catch (const cv::Exception& e) {
    throw std::runtime_error(what + " " + path + ": " + e.what());
  }
  if (net.empty()) throw std::runtime_error(what + " " + path + ": no network");
  net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
  net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
  return net;
}

std::vector<cv::Point2f> MakeAnchors(const std::vector<std::pair<int, int>>& layers) {
  std::vector<cv::Point2f> anchors;
  for (auto [cells, per_cell] : layers) {
    for (int y = 0; y < cells; ++y) {
      for (int x = 0; x < cells; ++x) {
        const cv::Point2f c((x + 0.5f) / cells, (y + 0.5f) / cells);
        // Anchors of one cell share a centre and sit next to each other, the order in which the
        // outputs are indexed.
        for (int k = 0; k < per_cell; ++k) anchors.push_back(c);
      }
    }
  }
  return anchors;
}

std::vector<FaceDetection> DecodeDetections(const float* scores, const float* boxes,
                                            const std::vector<cv::Point2f>& anchors,
                                            float input_size, float min_score, float iou) {
  struct Candidate {
    float score;
    cv::Rect2f box;
    std::array<cv::Point2f, 6> kp;
  };
  std::vector<Candidate> found;
  for (size_t i = 0; i < anchors.size(); ++i) {
    const float score = Sigmoid(scores[i]);
    // Written negated so a NaN score is dropped too; it would break the sort's ordering.
    if (!(score >= min_score)) continue;
    const float* b = boxes + i * 16;
    const cv::Point2f a = anchors[i] * input_size;
    Candidate c;
    c.score = score;
    const float cx = a.x + b[0], cy = a.y + b[1], w = b[2], h = b[3];
    if (!(w > 0 && h > 0) || !std::isfinite(cx) || !std::isfinite(cy)) continue;
    c.box = cv::Rect2f(cx - w / 2, cy - h / 2, w, h);
    for (int k = 0; k < 6; ++k) c.kp[k] = cv::Point2f(a.x + b[4 + 2 * k], a.y + b[5 + 2 * k]);
    found.push_back(c);
  }
  std::sort(found.begin(), found.end(),
            [](const Candidate& x, const Candidate& y) { return x.score > y.score; });
  // Weighted merge: every candidate overlapping the strongest remaining one is folded into
  // it, weighted by score, which steadies the box from frame to frame.
  std::vector<FaceDetection> out;
  std::vector<bool> used(found.size(), false);
  for (size_t i = 0; i < found.size(); ++i) {
    if (used[i]) continue;
    float wsum = 0;
    cv::Point2f tl(0, 0), br(0, 0);
    std::array<cv::Point2f, 6> kp{};
    // Overlap is measured against the strongest box, not the running average, so a group cannot
    // drift along a chain of boxes. Starting at i puts that box in its own group, which keeps wsum
    // above zero.
    for (size_t j = i; j < found.size(); ++j) {
      if (used[j] || Iou(found[i].box, found[j].box) < iou) continue;
      used[j] = true;
      const float w = found[j].score;
      wsum += w;
      // Scores 0.9 and 0.6 with left edges 10 and 20 give (9 + 12) / 1.5 = 14.
      tl += w * found[j].box.tl();
      br += w * found[j].box.br();
      for (int k = 0; k < 6; ++k) kp[k] += w * found[j].kp[k];
    }
    FaceDetection d;
    // Keeping the strongest score leaves the result sorted strongest first.
    d.score = found[i].score;
    d.box = cv::Rect2f(tl / wsum, br / wsum);
    for (int k = 0; k < 6; ++k) d.keypoints[k] = kp[k] / wsum;
    out.push_back(d);
  }
  return out;
}

FaceDetector::FaceDetector(const std::string& onnx_path, Range range)
    : input_size_(range == Range::kFront128 ? 128 : 256) {
  net_ = ReadOnnxNet(onnx_path, "face detector");
  anchors_ = MakeAnchors({{16, 2}, {8, 6}});
  // The first layer gives 512 anchors and the second 8 * 8 * 6 = 384, 896 in all for either range.
  first_layer_anchors_ = 16 * 16 * 2;
  outputs_ = {"Identity:0", "Identity_1:0", "Identity_2:0", "Identity_3:0"};
  const int shape[] = {1, input_size_, input_size_, 3};
  input_.create(4, shape, CV_32F);
}

std::vector<FaceDetection> FaceDetector::Detect(const cv::Mat& bgr, float min_score) {
  if (bgr.empty()) return {};
  // Letterbox: the longer side fills the input, the picture centred on the shorter one.
  const float s = static_cast<float>(input_size_) / std::max(bgr.cols, bgr.rows);
  // 1920x1080 into 128 gives 128x72 with 28 black rows above and below; the floor of 1 keeps a
  // very thin picture from vanishing.
  const int w = std::max(1, cvRound(bgr.cols * s)), h = std::max(1, cvRound(bgr.rows * s));
  const float ox = (input_size_ - w) * 0.5f, oy = (input_size_ - h) * 0.5f;
  cv::Mat square(input_size_, input_size_, CV_8UC3, cv::Scalar(0, 0, 0));
  cv::Mat resized;
  cv::resize(bgr, resized, cv::Size(w, h), 0, 0, cv::INTER_AREA);
  resized.copyTo(square(cv::Rect(cvRound(ox), cvRound(oy), w, h)));
  cv::Mat rgb;
  cv::cvtColor(square, rgb, cv::COLOR_BGR2RGB);
  // A header over input_'s own memory: size and type match, so convertTo fills the tensor in place
  // instead of allocating.
  cv::Mat nhwc(input_size_, input_size_, CV_32FC3, input_.ptr<float>());
  rgb.convertTo(nhwc, CV_32FC3, 2.0 / 255.0, -1.0);  // [-1, 1]

  net_.setInput(input_);
  std::vector<cv::Mat> out;
  net_.forward(out, outputs_);
  const int second = static_cast<int>(anchors_.size()) - first_layer_anchors_;
  // The copies below read exactly these counts, so a model with other shapes has to stop here.
  if (out.size() != 4 || out[0].total() != static_cast<size_t>(first_layer_anchors_) ||
      out[1].total() != static_cast<size_t>(second) ||
      out[2].total() != static_cast<size_t>(first_layer_anchors_) * 16 ||
      out[3].total() != static_cast<size_t>(second) * 16) {
    throw std::runtime_error("face detector: unexpected output shapes");
  }
  std::vector<float> scores(anchors_.size()), boxes(anchors_.size() * 16);
  std::copy_n(out[0].ptr<float>(), first_layer_anchors_, scores.begin());
  std::copy_n(out[1].ptr<float>(), second, scores.begin() + first_layer_anchors_);
  std::copy_n(out[2].ptr<float>(), first_layer_anchors_ * 16, boxes.begin());
  std::copy_n(out[3].ptr<float>(), second * 16, boxes.begin() + first_layer_anchors_ * 16);
  auto faces = DecodeDetections(scores.data(), boxes.data(), anchors_,
                                static_cast<float>(input_size_), min_score, 0.3f);
  // Back from the square input to picture pixels.
  const float ox_r = static_cast<float>(cvRound(ox)), oy_r = static_cast<float>(cvRound(oy));
  // Width and height were rounded separately, so each axis has its own factor, and the offsets are
  // the rounded ones used for pasting. For 1920x1080 into 128, input point (64, 64) goes back to
  // (960, 540).
  const float sx = static_cast<float>(bgr.cols) / w, sy = static_cast<float>(bgr.rows) / h;
  auto back = [&](cv::Point2f p) { return cv::Point2f((p.x - ox_r) * sx, (p.y - oy_r) * sy); };
  for (auto& f : faces) {
    f.box = cv::Rect2f(back(f.box.tl()), back(f.box.br()));
    for (auto& k : f.keypoints) k = back(k);
  }
  return faces;
}

}  // namespace engine::face
