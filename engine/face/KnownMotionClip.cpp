/*
 * Computes a motion in closed form from the frame index, turns it into a 2x3 matrix and warps one
 * photo through it to make a frame. Write uses the same matrix function for the pixels and for the
 * JSON line, so the recorded motion matches the picture. No state is carried from frame to frame,
 * so a frame can be made alone and in any order.
 */
#include "engine/face/KnownMotionClip.h"

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace engine::face {
namespace {
constexpr double kPi = 3.14159265358979323846;
}

KnownMotionClip::Step KnownMotionClip::MotionAt(int i) const {
  const double t = i / fps;
  // Eases in over the first second so the tracker starts on a still face.
  const double ease = std::min(1.0, t);
  // At 30 fps, frame 15 has t = 0.5 and ease = 0.5: the angle is about 5.7°, the scale 1.5 * 1.043
  // = 1.565 and the shift (20, 12.5).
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
  // The matrix so far leaves `centre` where it is in the photo; adding the difference to the
  // translation column makes it land on `to`.
  m.at<double>(0, 2) += to.x - centre.x;
  m.at<double>(1, 2) += to.y - centre.y;
  cv::Matx23f out;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) out(r, c) = static_cast<float>(m.at<double>(r, c));
  return out;
}

cv::Mat KnownMotionClip::Frame(const cv::Mat& photo, int i) const {
  cv::Mat out;
  // warpAffine takes the forward matrix and inverts it itself. Where the photo does not reach, its
  // edge pixels are repeated instead of leaving black.
  cv::warpAffine(photo, out, cv::Mat(PhotoToFrame(i)), cv::Size(width, height),
                 cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return out;
}

bool KnownMotionClip::Write(const cv::Mat& photo, const std::string& video_path,
                            const std::string& motion_path) const {
  if (photo.empty()) return false;
  cv::VideoWriter writer(video_path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps,
                         cv::Size(width, height));
  if (!writer.isOpened()) return false;
  writer.set(cv::VIDEOWRITER_PROP_QUALITY, 95);
  std::ofstream motion(motion_path);
  if (!motion) return false;
  for (int i = 0; i < frames; ++i) {
    writer.write(Frame(photo, i));
    const cv::Matx23f m = PhotoToFrame(i);
    nlohmann::json line = {{"frame", i},
                           {"t", i / fps},
                           {"photo_to_frame", {m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2)}}};
    motion << line.dump() << "\n";
  }
  return static_cast<bool>(motion);
}

}  // namespace engine::face
