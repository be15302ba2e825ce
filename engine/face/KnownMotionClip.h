#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace engine::face {

// A clip made from one photo moved along a known path: each frame is the photo turned,
// scaled and shifted around a centre point, so where every point of the photo lands in
// every frame is known exactly. Used for the demo camera and to measure tracking.
struct KnownMotionClip {
  int width = 640;
  int height = 480;
  double fps = 30;
  int frames = 90;
  cv::Point2f centre;  // photo point placed at the frame's centre before the motion
  float zoom = 1.5f;   // photo pixels to frame pixels at rest
  float noise = 0;     // standard deviation of the sensor noise added to every pixel

  struct Step {
    float angle_deg = 0;  // counter-clockwise as seen
    float scale = 1;
    cv::Point2f shift;  // frame pixels
  };
  // The motion at frame `i`: a slow circle, a head tilt of up to 12° and a scale between
  // 0.9 and 1.1 of `zoom`, starting at rest.
  Step MotionAt(int i) const;
  // Photo pixel -> frame pixel at frame `i`.
  cv::Matx23f PhotoToFrame(int i) const;
  cv::Mat Frame(const cv::Mat& photo, int i) const;

  // Writes the clip as Motion-JPEG AVI and the motion as JSON lines (frame, time, the
  // 2x3 photo-to-frame matrix). False when either cannot be written. In the library
  // kiln_face_clip.
  bool Write(const cv::Mat& photo, const std::string& video_path,
             const std::string& motion_path) const;
};

}  // namespace engine::face
