// The clip written to a file, kept out of the face library: writing videos is for the
// tools and tests that make clips, and the running module never links the video writer.
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/videoio.hpp>

#include "engine/face/KnownMotionClip.h"

namespace engine::face {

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
    nlohmann::json line = {
        {"frame", i},
        {"t", i / fps},
        {"photo_to_frame", {m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2)}}};
    motion << line.dump() << "\n";
  }
  return static_cast<bool>(motion);
}

}  // namespace engine::face
