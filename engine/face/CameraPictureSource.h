#pragma once

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "engine/face/V4l2Camera.h"
#include "engine/face/VideoFileReader.h"

namespace engine::face {

// Where camera pictures come from: a V4L2 device ("/dev/video0" or its number), a video
// file (played in a loop at its own frame rate) or a picture file (the same picture every
// time).
class CameraPictureSource {
 public:
  // The largest camera picture taken, 4K UHD: a file or device announcing more is refused
  // before any of its pixels is decoded, since each picture is copied several times on
  // its way to the screen.
  static constexpr long long kMaxPixels = 3840ll * 2160;
  // The largest picture file read: more than such a picture takes even unpacked.
  static constexpr std::uintmax_t kMaxFileBytes = 64ull << 20;

  // Opens the source; false with the reason in `error()`.
  bool Open(const std::string& spec);
  bool is_open() const { return kind_ != Kind::kNone; }
  const std::string& error() const { return error_; }
  bool is_device() const { return kind_ == Kind::kDevice; }

  // The picture (BGR) for time `t` seconds since the source was opened: a device gives its
  // newest picture, a video file the frame shown at that time, a picture file itself.
  // False when none could be read.
  bool Read(double t, cv::Mat& out);
  // Whether the last Read gave a picture the one before did not: a video file read again
  // within one of its frames, or a picture file after its first read, gives the same one.
  bool last_read_new() const { return last_read_new_; }

  double fps() const { return fps_; }

  // True for names that open as a single picture.
  static bool IsPictureFile(const std::string& path);
  // Empty when a picture of this size may be taken; otherwise why not.
  static std::string CheckSize(const std::string& what, long long width, long long height);

 private:
  enum class Kind { kNone, kDevice, kVideo, kPicture };
  Kind kind_ = Kind::kNone;
  V4l2Camera device_;
  VideoFileReader video_;
  cv::Mat picture_;
  double fps_ = 30;
  long long frame_count_ = 0;
  long long next_frame_ = 0;  // index of the frame the video reads next
  long long last_index_ = -1;
  cv::Mat last_;
  bool last_read_new_ = false;
  bool picture_given_ = false;
  std::string spec_;
  std::string error_;
};

}  // namespace engine::face
