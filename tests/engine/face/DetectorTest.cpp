#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "engine/face/FaceDetector.h"
#include "engine/face/FaceLandmarker.h"
#include "engine/face/FacePipeline.h"
#include "tests/engine/face/FaceTestSupport.h"

namespace engine::face {
namespace {

using testing::Models;
using testing::Photo;

float Logit(float p) { return std::log(p / (1 - p)); }

TEST(FaceAnchors, TwoGridsWithTheirAnchorsPerCell) {
  const auto anchors = MakeAnchors({{16, 2}, {8, 6}});
  ASSERT_EQ(anchors.size(), 512u + 384u);
  EXPECT_FLOAT_EQ(anchors[0].x, 0.5f / 16);
  EXPECT_EQ(anchors[0], anchors[1]);  // two per cell
  EXPECT_FLOAT_EQ(anchors[2].x, 1.5f / 16);
  EXPECT_FLOAT_EQ(anchors[511].y, 15.5f / 16);
  EXPECT_FLOAT_EQ(anchors[512].x, 0.5f / 8);
  EXPECT_EQ(anchors[512], anchors[517]);  // six per cell
  EXPECT_FLOAT_EQ(anchors[518].x, 1.5f / 8);
}

// Raw outputs for a handful of anchors: offsets are input pixels from the anchor centre.
struct RawFace {
  int anchor;
  float score;
  float dx, dy, w, h;
};

TEST(FaceDecoding, ScoresBoxesKeypointsAndMerging) {
  const auto anchors = MakeAnchors({{16, 2}, {8, 6}});
  struct Case {
    const char* what;
    std::vector<RawFace> raw;
    size_t faces;
    float cx, cy, w;  // the first face
  } cases[] = {
      {"nothing above the threshold", {{10, 0.3f, 0, 0, 20, 20}}, 0, 0, 0, 0},
      {"one face on a fine anchor",
       {{2 * (16 * 5 + 4), 0.9f, 2, -1, 30, 30}},
       1,
       4.5f * 8 + 2,
       5.5f * 8 - 1,
       30},
      {"one face on a coarse anchor",
       {{512 + 6 * (8 * 3 + 2), 0.8f, 0, 0, 50, 40}},
       1,
       2.5f * 16,
       3.5f * 16,
       50},
      // Two overlapping boxes fold into one, weighted by score.
      {"overlapping boxes merge",
       {{2 * (16 * 5 + 4), 0.9f, 0, 0, 30, 30}, {2 * (16 * 5 + 4) + 1, 0.9f, 4, 0, 30, 30}},
       1,
       4.5f * 8 + 2,
       5.5f * 8,
       30},
      {"far apart boxes stay apart",
       {{2 * (16 * 2 + 2), 0.95f, 0, 0, 20, 20}, {2 * (16 * 12 + 12), 0.7f, 0, 0, 20, 20}},
       2,
       2.5f * 8,
       2.5f * 8,
       20},
      {"a box of no size is dropped", {{40, 0.9f, 0, 0, 0, 30}}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> scores(anchors.size(), -10), boxes(anchors.size() * 16, 0);
    for (const auto& r : c.raw) {
      scores[r.anchor] = Logit(r.score);
      float* b = &boxes[r.anchor * 16];
      b[0] = r.dx;
      b[1] = r.dy;
      b[2] = r.w;
      b[3] = r.h;
      for (int k = 0; k < 6; ++k) {
        b[4 + 2 * k] = r.dx + k - 3;  // keypoints spread around the centre
        b[5 + 2 * k] = r.dy + 1;
      }
    }
    auto faces = DecodeDetections(scores.data(), boxes.data(), anchors, 128, 0.5f, 0.3f);
    ASSERT_EQ(faces.size(), c.faces);
    if (faces.empty()) continue;
    const auto& f = faces.front();
    EXPECT_NEAR(f.box.x + f.box.width / 2, c.cx, 1e-3);
    EXPECT_NEAR(f.box.y + f.box.height / 2, c.cy, 1e-3);
    EXPECT_NEAR(f.box.width, c.w, 1e-3);
    EXPECT_NEAR(f.keypoints[0].x, c.cx - 3, 1e-3);
    EXPECT_NEAR(f.keypoints[0].y, c.cy + 1, 1e-3);
    EXPECT_GE(f.score, faces.back().score);
  }
}

// Points marked by hand on the shared photos: the centres of the two eyes (the one on the
// left of the picture first), the nose tip and the middle of the mouth.
struct MarkedFace {
  const char* photo;
  cv::Point2f eye_a, eye_b, nose, mouth;
  float tolerance;  // pixels, for the landmarks; the small face is marked to a pixel or two
  float detector_tolerance;  // the detector's six keypoints only seed the landmark crop
};

const MarkedFace kMarked[] = {
    {"astronaut.png", {203, 101}, {247, 104}, {224, 126}, {224, 145}, 4, 6},
    {"messi5.jpg", {240, 107}, {250.5f, 107}, {246, 118}, {244, 124}, 5, 6},
};

float Distance(cv::Point2f a, cv::Point2f b) { return static_cast<float>(cv::norm(a - b)); }

TEST(FaceDetector, KeypointsLandOnTheMarkedPoints) {
  REQUIRE_FACE_MODELS();
  FaceDetector front(Models().detector_front, FaceDetector::Range::kFront128);
  FaceDetector back(Models().detector_back, FaceDetector::Range::kBack256);
  for (const auto& m : kMarked) {
    SCOPED_TRACE(m.photo);
    const cv::Mat photo = Photo(m.photo);
    auto faces = front.Detect(photo);
    // The small face is beyond the short-range model on the whole picture; the long-range
    // one finds it.
    if (faces.empty()) faces = back.Detect(photo);
    ASSERT_EQ(faces.size(), 1u);
    const auto& kp = faces[0].keypoints;
    EXPECT_LT(Distance(kp[0], m.eye_a), m.detector_tolerance) << kp[0];
    EXPECT_LT(Distance(kp[1], m.eye_b), m.detector_tolerance) << kp[1];
    EXPECT_LT(Distance(kp[2], m.nose), m.detector_tolerance) << kp[2];
    EXPECT_LT(Distance(kp[3], m.mouth), m.detector_tolerance) << kp[3];
    EXPECT_TRUE(faces[0].box.contains(m.nose));
  }
}

TEST(FaceDetector, FindsNoFaceInAPictureWithoutOne) {
  REQUIRE_FACE_MODELS();
  FaceDetector front(Models().detector_front, FaceDetector::Range::kFront128);
  // The flag and sky corner of the astronaut photo.
  const cv::Mat corner = Photo("astronaut.png")(cv::Rect(0, 0, 140, 140)).clone();
  EXPECT_TRUE(front.Detect(corner).empty());
  EXPECT_TRUE(front.Detect(cv::Mat()).empty());
}

TEST(FaceDetector, UnreadableModelIsAnErrorNamingTheFile) {
  try {
    FaceDetector d(std::string(FACE_TEST_DATA) + "/astronaut.png", FaceDetector::Range::kFront128);
    FAIL() << "a picture loaded as a model";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("astronaut.png"), std::string::npos) << e.what();
  }
}

cv::Point2f Mid(const std::vector<Vec3>& p, int a, int b) {
  return {(p[a].x + p[b].x) / 2, (p[a].y + p[b].y) / 2};
}

// The converted landmark model: the eye centres (between each eye's corners), the nose
// tip and the mouth (between the inner lips) on the marked points.
TEST(FaceLandmarks, ConvertedModelPutsTheLandmarksOnTheFaces) {
  REQUIRE_FACE_MODELS();
  FacePipeline pipeline(Models(), {.smooth = false});
  for (const auto& m : kMarked) {
    SCOPED_TRACE(m.photo);
    pipeline.Reset();
    const TrackedFace face = pipeline.Process(Photo(m.photo), 0, 500);
    ASSERT_TRUE(face.found);
    EXPECT_GT(face.presence, 0.9f);
    const auto& p = face.landmarks;
    EXPECT_LT(Distance(Mid(p, 33, 133), m.eye_a), m.tolerance) << Mid(p, 33, 133);
    EXPECT_LT(Distance(Mid(p, 263, 362), m.eye_b), m.tolerance) << Mid(p, 263, 362);
    EXPECT_LT(Distance({p[4].x, p[4].y}, m.nose), m.tolerance);
    EXPECT_LT(Distance(Mid(p, 13, 14), m.mouth), m.tolerance) << Mid(p, 13, 14);
  }
}

TEST(FaceLandmarks, PresenceIsLowWhereThereIsNoFace) {
  REQUIRE_FACE_MODELS();
  FaceLandmarker landmarker(Models().landmarks);
  const cv::Mat photo = Photo("astronaut.png");
  FaceRegion on_face{{224, 122}, 150, 0};
  FaceRegion on_suit{{180, 400}, 150, 0};
  EXPECT_GT(landmarker.Run(photo, on_face).presence, 0.9f);
  EXPECT_LT(landmarker.Run(photo, on_suit).presence, 0.5f);
}

TEST(FaceLandmarks, TurnedRegionFollowsATiltedFace) {
  REQUIRE_FACE_MODELS();
  // The photo turned by 30°: the region from the landmarks turns with the eye line, and
  // the landmarks still find the nose where the turn put it.
  const cv::Mat photo = Photo("astronaut.png");
  const cv::Mat turn = cv::getRotationMatrix2D({224, 125}, -30, 1.0);
  cv::Mat tilted;
  cv::warpAffine(photo, tilted, turn, photo.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  FacePipeline pipeline(Models(), {.smooth = false});
  TrackedFace face;
  for (int i = 0; i < 3; ++i) face = pipeline.Process(tilted, i / 30.0, 500);
  ASSERT_TRUE(face.found);
  const std::vector<cv::Point3f> points = [&] {
    std::vector<cv::Point3f> out;
    for (const auto& v : face.landmarks) out.emplace_back(v.x, v.y, v.z);
    return out;
  }();
  const FaceRegion r = RegionFromLandmarks(points);
  EXPECT_NEAR(r.angle * 180 / 3.14159265f, 30, 4);
  const cv::Point2f nose(static_cast<float>(turn.at<double>(0, 0) * 224 +
                                            turn.at<double>(0, 1) * 126 + turn.at<double>(0, 2)),
                         static_cast<float>(turn.at<double>(1, 0) * 224 +
                                            turn.at<double>(1, 1) * 126 + turn.at<double>(1, 2)));
  EXPECT_LT(Distance({face.landmarks[4].x, face.landmarks[4].y}, nose), 4);
}

}  // namespace
}  // namespace engine::face
