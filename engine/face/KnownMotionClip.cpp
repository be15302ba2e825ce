/*
 * Builds frames of a synthetic clip from the frame index alone: MotionAt gives the pose,
 * PhotoToFrame turns it into a matrix, and Frame warps the photo with that same matrix, so
 * reported positions match the pixels. Nothing is kept between calls, so frames can be made in any
 * order.
 */
#include "engine/face/KnownMotionClip.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace engine::face {
namespace {
constexpr double kPi = 3.14159265358979323846;
}

KnownMotionClip::Step KnownMotionClip::MotionAt(int i) const {
  const double t = i / fps;
  // Eases in over the first second so the tracker starts on a still face.
  const double ease = std::min(1.0, t);
  Step s;
  s.angle_deg = static_cast<float>(12.0 * ease * std::sin(2 * kPi * t / 2.5));
  s.scale = zoom * static_cast<float>(1.0 + 0.1 * ease * std::sin(2 * kPi * t / 3.0));
  s.shift = {static_cast<float>(40.0 * ease * std::sin(2 * kPi * t / 2.0)),
             static_cast<float>(25.0 * ease * (1 - std::cos(2 * kPi * t / 2.0)))};
  return s;
}

cv::Matx23f KnownMotionClip::PhotoToFrame(int i) const {
  const Step s = MotionAt(i);
  const cv::Point2f to(width * 0.5f + s.shift.x, height * 0.5f + s.shift.y);
  cv::Mat m = cv::getRotationMatrix2D(centre, s.angle_deg, s.scale);  // around `centre`
  // The rotation and scaling leave `centre` fixed, so adding to - centre to the translation column
  // lands it on `to`: (320, 240) at frame 0 of a 640x480 clip.
  m.at<double>(0, 2) += to.x - centre.x;
  m.at<double>(1, 2) += to.y - centre.y;
  cv::Matx23f out;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) out(r, c) = static_cast<float>(m.at<double>(r, c));
  return out;
}

cv::Mat KnownMotionClip::Frame(const cv::Mat& photo, int i) const {
  cv::Mat out;
  cv::warpAffine(photo, out, cv::Mat(PhotoToFrame(i)), cv::Size(width, height), cv::INTER_LINEAR,
                 cv::BORDER_REPLICATE);
  if (noise > 0) {
    // The same noise for the same frame, every run.
    cv::RNG rng(0x9e3779b9u + static_cast<unsigned>(i));
    // Signed 16-bit values hold negative noise and sums above 255; converting back to 8 bits then
    // clamps instead of wrapping.
    cv::Mat n(out.size(), CV_16SC3);
    rng.fill(n, cv::RNG::NORMAL, 0, noise);
    cv::Mat sum;
    out.convertTo(sum, CV_16SC3);
    sum += n;
    sum.convertTo(out, CV_8UC3);
  }
  return out;
}

}  // namespace engine::face
