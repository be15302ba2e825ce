#pragma once

#include <opencv2/core.hpp>

#include "engine/face/FacePipeline.h"
#include "engine/face/KnownMotionClip.h"

namespace engine::face {

// How well the tracker follows the known-motion clip. The reference is the landmarks of
// the clip's first (still) frame carried along the clip's exact motion.
struct ClipAccuracy {
  int frames = 0;
  int tracked = 0;       // frames with a face
  double error = 0;      // mean distance, pixels, of tracked landmarks from the reference
  double jitter = 0;     // mean frame-to-frame change of that difference, pixels
  double max_error = 0;  // worst frame's mean distance
  double detect_ms = 0;  // mean time of one detection on a whole frame
  double track_ms = 0;   // mean time of one tracked frame (crop, landmarks, filter, pose)

  static ClipAccuracy Measure(const FaceModelFiles& models, const KnownMotionClip& clip,
                              const cv::Mat& photo, FacePipeline::Options options);
};

}  // namespace engine::face
