#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <string>

namespace engine::face {

// Reads a video file's pictures in order, as BGR: the file's first video stream, decoded
// on the calling thread with one decoder thread (a camera clip needs one picture at a
// time, and every picture a decoder keeps ahead is memory).
class VideoFileReader {
 public:
  VideoFileReader();
  ~VideoFileReader();
  VideoFileReader(const VideoFileReader&) = delete;
  VideoFileReader& operator=(const VideoFileReader&) = delete;

  // False with the reason in `error` when the file holds no video stream that can be
  // decoded. No picture of more than `max_pixels` pixels is decoded, not even to probe: a
  // file whose header announces more opens with that size and gives no picture, so the
  // caller can say how large it is.
  bool Open(const std::string& path, long long max_pixels, std::string* error);
  void Close();

  int width() const;
  int height() const;
  // Pictures a second as the stream announces them; 0 when it does not say.
  double fps() const;
  // The number of pictures the file announces (from its index, or its length); 0 when
  // it does not say.
  long long frame_count() const;

  // The next picture into `out`; false at the end of the file or when it cannot be read.
  bool Read(cv::Mat& out);
  // Steps over the next picture without converting it (it is still decoded, as later
  // pictures may be built on it).
  bool Skip();
  // Back to the first picture.
  bool Rewind();

 private:
  struct State;
  bool Decode();
  std::unique_ptr<State> s_;
};

}  // namespace engine::face
