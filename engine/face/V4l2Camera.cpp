/*
 * Negotiates a capture format with a video device, maps the driver's buffers and converts the
 * newest filled one to BGR. Open must succeed before Read can give a picture, and its failures go
 * through Close, so a failed Open leaves nothing held. Buffers circulate: the driver fills queued
 * ones, Read dequeues them and queues them again once the picture is converted. The descriptor,
 * the streaming flag and the buffer list record how far setup got, which is what Close undoes.
 */
#include "engine/face/V4l2Camera.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string_view>

#include "engine/net/PictureDecoder.h"

namespace engine::face {
namespace {
constexpr unsigned kBuffers = 2;
constexpr int kReadTimeoutMs = 1000;

// Repeats a call that a signal interrupted, so EINTR is not taken for a device failure; other
// errors return with errno set.
int Ioctl(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = ioctl(fd, request, arg);
  } while (r < 0 && errno == EINTR);
  return r;
}
}  // namespace

V4l2Camera::~V4l2Camera() { Close(); }

// Works from any stage of a partly finished Open, and a second call does nothing. Streaming stops
// before the buffers are unmapped, and the descriptor closes last because stopping needs it.
void V4l2Camera::Close() {
  if (fd_ >= 0 && streaming_) {
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Ioctl(fd_, VIDIOC_STREAMOFF, &type);
  }
  streaming_ = false;
  for (const Buffer& b : buffers_) munmap(b.start, b.length);
  buffers_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool V4l2Camera::Open(const std::string& device, long long max_pixels, std::string* error) {
  Close();
  max_pixels_ = max_pixels;
  // Non-blocking mode is what ends the dequeue loop in Read: with no filled buffer left the call
  // fails instead of waiting.
  fd_ = open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  const auto fail = [&](const std::string& why) {
    *error = why;
    Close();
    return false;
  };
  if (fd_ < 0) return fail(std::strerror(errno));
  v4l2_capability cap{};
  if (Ioctl(fd_, VIDIOC_QUERYCAP, &cap) < 0) return fail("it is not a video device");
  // A device can have several nodes; device_caps describes the one opened, while capabilities
  // covers them all.
  const unsigned caps =
      cap.capabilities & V4L2_CAP_DEVICE_CAPS ? cap.device_caps : cap.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
    return fail("it does not stream pictures");
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(fd_, VIDIOC_G_FMT, &format) < 0) return fail("its picture format cannot be read");
  // Its own size, in a form read here: YUYV first, then Motion-JPEG.
  for (unsigned want : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG}) {
    format.fmt.pix.pixelformat = want;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    // A driver may accept the call yet substitute another format, so the returned value is
    // compared too. It also adjusts size and stride, hence these are read only after the loop.
    if (Ioctl(fd_, VIDIOC_S_FMT, &format) == 0 && format.fmt.pix.pixelformat == want) break;
  }
  pixel_format_ = format.fmt.pix.pixelformat;
  if (pixel_format_ != V4L2_PIX_FMT_YUYV && pixel_format_ != V4L2_PIX_FMT_MJPEG)
    return fail("it gives pictures neither as YUYV nor as Motion-JPEG");
  width_ = static_cast<int>(format.fmt.pix.width);
  height_ = static_cast<int>(format.fmt.pix.height);
  bytes_per_line_ = static_cast<int>(format.fmt.pix.bytesperline);
  // The product is taken in 64 bits so large sizes cannot overflow: 1920x1080 gives 2073600,
  // refused under a bound of 2000000.
  if (width_ <= 0 || height_ <= 0 || static_cast<long long>(width_) * height_ > max_pixels)
    return fail("it is " + std::to_string(width_) + "x" + std::to_string(height_) +
                ", more than the " + std::to_string(max_pixels) +
                " pixels a camera picture may have");
  // YUYV takes two bytes a pixel, so a 640-pixel row needs at least 1280; a longer, padded stride
  // is kept.
  if (bytes_per_line_ < width_ * 2) bytes_per_line_ = width_ * 2;

  v4l2_requestbuffers request{};
  request.count = kBuffers;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (Ioctl(fd_, VIDIOC_REQBUFS, &request) < 0 || request.count < 1)
    return fail("it gives no picture buffers");
  // A driver may need more than asked for to stream at all; each is queued.
  for (unsigned i = 0; i < request.count; ++i) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = i;
    if (Ioctl(fd_, VIDIOC_QUERYBUF, &buf) < 0) return fail("its picture buffers cannot be read");
    void* start = mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
    if (start == MAP_FAILED) return fail("its picture buffers cannot be mapped");
    // Stored before queueing, so a failure there still unmaps it. The position in the list equals
    // the driver's index, which Read relies on.
    buffers_.push_back({start, buf.length});
    if (Ioctl(fd_, VIDIOC_QBUF, &buf) < 0) return fail("its picture buffers cannot be queued");
  }
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(fd_, VIDIOC_STREAMON, &type) < 0) return fail("it does not start streaming");
  streaming_ = true;
  return true;
}

bool V4l2Camera::Read(cv::Mat& out) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, kReadTimeoutMs);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  // The newest filled buffer; any older one goes straight back to the device.
  v4l2_buffer newest{};
  bool have = false;
  // With buffers 0 and 1 filled in that order, 0 is taken, then 1 is taken and 0 requeued, and the
  // next dequeue fails, leaving 1.
  for (;;) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(fd_, VIDIOC_DQBUF, &buf) < 0) break;
    if (have) Ioctl(fd_, VIDIOC_QBUF, &newest);
    newest = buf;
    have = true;
  }
  if (!have || newest.index >= buffers_.size()) return false;
  const Buffer& b = buffers_[newest.index];
  // Capped at the mapped length, so a larger reported count cannot lead to reading past the
  // mapping.
  const std::size_t used = std::min<std::size_t>(newest.bytesused, b.length);
  bool ok = false;
  if (newest.flags & V4L2_BUF_FLAG_ERROR) {
    ok = false;
  } else if (pixel_format_ == V4L2_PIX_FMT_YUYV) {
    // A short picture is refused: 640x480 at a stride of 1280 needs 614400 bytes.
    if (used >= static_cast<std::size_t>(bytes_per_line_) * height_) {
      const cv::Mat yuyv(height_, width_, CV_8UC2, b.start,
                         static_cast<std::size_t>(bytes_per_line_));
      cv::cvtColor(yuyv, out, cv::COLOR_YUV2BGR_YUYV);
      ok = true;
    }
  } else {
    std::string why;
    const PictureRef rgba =
        net::DecodePicture(std::string_view(static_cast<const char*>(b.start), used),
                           static_cast<std::size_t>(max_pixels_), &why);
    // The decoded size must match the one Open agreed with the device.
    if (rgba && rgba->width == width_ && rgba->height == height_) {
      const cv::Mat wrapped(rgba->height, rgba->width, CV_8UC4,
                            const_cast<std::uint8_t*>(rgba->rgba.data()));
      cv::cvtColor(wrapped, out, cv::COLOR_RGBA2BGR);
      ok = true;
    }
  }
  // Comes after conversion, since the pictures above are read straight from mapped memory, and
  // also for a picture that failed, or the driver would run short of buffers.
  Ioctl(fd_, VIDIOC_QBUF, &newest);
  return ok;
}

}  // namespace engine::face
