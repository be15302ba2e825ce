#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/calib3d.hpp>

#include "engine/face/ClipAccuracy.h"
#include "engine/face/FacePipeline.h"
#include "engine/face/KnownMotionClip.h"
#include "tests/engine/face/FaceTestSupport.h"

namespace engine::face {
namespace {

using testing::Models;
using testing::Photo;

KnownMotionClip AstronautClip() {
  KnownMotionClip clip;
  clip.centre = {224, 125};  // the face
  return clip;
}

// Error: mean distance of the tracked landmarks from where the clip's motion put them;
// jitter: how much that difference changes from frame to frame.
TEST(FaceTracking, FollowsTheKnownMotionClip) {
  REQUIRE_FACE_MODELS();
  const cv::Mat photo = Photo("astronaut.png");
  KnownMotionClip clean = AstronautClip();
  KnownMotionClip noisy = AstronautClip();
  noisy.noise = 8;  // a grainy camera
  const ClipAccuracy raw = ClipAccuracy::Measure(Models(), clean, photo, {.smooth = false});
  const ClipAccuracy raw_noisy = ClipAccuracy::Measure(Models(), noisy, photo, {.smooth = false});
  const ClipAccuracy smoothed = ClipAccuracy::Measure(Models(), noisy, photo, {});
  for (const auto* a : {&raw, &raw_noisy, &smoothed}) {
    std::printf("tracked %d/%d, error %.2f px (worst frame %.2f), jitter %.2f px\n", a->tracked,
                a->frames, a->error, a->max_error, a->jitter);
    EXPECT_EQ(a->tracked, a->frames);
  }
  EXPECT_LT(raw.error, 1.0);
  EXPECT_LT(raw.jitter, 0.5);
  // The filter takes out a good part of the noise and lags the motion by little.
  EXPECT_LT(smoothed.jitter, raw_noisy.jitter * 0.75);
  EXPECT_LT(smoothed.error, 1.0);
  EXPECT_LT(smoothed.max_error, 2.0);
}

TEST(FaceTracking, DetectsOnceThenTracksFromTheLandmarks) {
  REQUIRE_FACE_MODELS();
  const KnownMotionClip clip = AstronautClip();
  const cv::Mat photo = Photo("astronaut.png");
  FacePipeline pipeline(Models());
  for (int i = 0; i < 30; ++i)
    ASSERT_TRUE(pipeline.Process(clip.Frame(photo, i), i / 30.0, 400).found);
  EXPECT_EQ(pipeline.stats().detections, 1);
  EXPECT_EQ(pipeline.stats().tracked, 30);
}

TEST(FaceTracking, LostFaceIsFoundAgainByTheDetector) {
  REQUIRE_FACE_MODELS();
  const KnownMotionClip clip = AstronautClip();
  const cv::Mat photo = Photo("astronaut.png");
  const cv::Mat empty(clip.height, clip.width, CV_8UC3, cv::Scalar(90, 120, 140));
  FacePipeline pipeline(Models());
  EXPECT_TRUE(pipeline.Process(clip.Frame(photo, 0), 0.0, 400).found);
  // The face leaves: the presence score drops and no detection finds it.
  const TrackedFace gone = pipeline.Process(empty, 1 / 30.0, 400);
  EXPECT_FALSE(gone.found);
  EXPECT_FALSE(gone.pose_valid);
  EXPECT_FALSE(pipeline.Process(empty, 2 / 30.0, 400).found);
  // It comes back somewhere else: found in that same picture.
  const TrackedFace back = pipeline.Process(clip.Frame(photo, 45), 3 / 30.0, 400);
  EXPECT_TRUE(back.found);
  EXPECT_GE(pipeline.stats().detections, 3);
}

TEST(FaceTracking, HeadPoseFacesTheCameraAndTurnsWithTheHead) {
  REQUIRE_FACE_MODELS();
  const KnownMotionClip clip = AstronautClip();
  const cv::Mat photo = Photo("astronaut.png");
  FacePipeline pipeline(Models(), {.smooth = false});
  TrackedFace still;
  for (int i = 0; i < 3; ++i) still = pipeline.Process(clip.Frame(photo, 0), i, 415);
  ASSERT_TRUE(still.pose_valid);
  // A face roughly facing the camera, in front of it, near the frame's centre.
  EXPECT_GT(still.translation.z, 10);
  EXPECT_LT(std::abs(still.translation.x), still.translation.z * 0.2f);
  const cv::Vec3f rv(still.rotation_vector.x, still.rotation_vector.y, still.rotation_vector.z);
  EXPECT_LT(cv::norm(rv), 0.5);
  // The clip's roll shows as a turn about the camera's axis of the same size.
  int tilted = 0;
  for (int i = 1; i < clip.frames; ++i) {
    if (std::abs(clip.MotionAt(i).angle_deg) > 10) {
      tilted = i;
      break;
    }
  }
  ASSERT_GT(tilted, 0);
  TrackedFace turned;
  for (int i = 0; i < 3; ++i) turned = pipeline.Process(clip.Frame(photo, tilted), 10 + i, 415);
  ASSERT_TRUE(turned.pose_valid);
  cv::Matx33f r0, r1;
  cv::Rodrigues(rv, r0);
  cv::Rodrigues(
      cv::Vec3f(turned.rotation_vector.x, turned.rotation_vector.y, turned.rotation_vector.z), r1);
  const cv::Matx33f delta = r1 * r0.t();
  const float roll = std::atan2(delta(1, 0), delta(0, 0)) * 180 / 3.14159265f;
  // Counter-clockwise as seen is negative about the camera's forward axis (y down).
  EXPECT_NEAR(-roll, clip.MotionAt(tilted).angle_deg, 3);
}

}  // namespace
}  // namespace engine::face
