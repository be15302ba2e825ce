#pragma once

#include <cstddef>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace engine::face {

// A V4L2 camera streaming into two memory-mapped buffers (more only when its driver needs
// them): a reader slower than the camera gets the newest picture, and the older ones go
// straight back to the device, never into a queue. Pictures come as YUYV or Motion-JPEG, whichever
// the device gives, and are read as BGR.
class V4l2Camera {
 public:
  V4l2Camera() = default;
  ~V4l2Camera();
  V4l2Camera(const V4l2Camera&) = delete;
  V4l2Camera& operator=(const V4l2Camera&) = delete;

  // False with the reason in `error`; a device announcing more than `max_pixels` is
  // refused before it streams.
  bool Open(const std::string& device, long long max_pixels, std::string* error);
  void Close();
  bool is_open() const { return fd_ >= 0; }

  // The newest picture; false when none came within a second or it cannot be read.
  bool Read(cv::Mat& out);

 private:
  struct Buffer {
    void* start = nullptr;
    std::size_t length = 0;
  };
  int fd_ = -1;
  int width_ = 0, height_ = 0, bytes_per_line_ = 0;
  unsigned pixel_format_ = 0;
  long long max_pixels_ = 0;
  bool streaming_ = false;
  std::vector<Buffer> buffers_;
};

}  // namespace engine::face
