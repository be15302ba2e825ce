#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PendingWork.h"
#include "engine/core/World.h"
#include "engine/face/CameraBackground.h"
#include "engine/face/FaceMesh.h"
#include "engine/face/FaceTracker.h"
#include "engine/face/KnownMotionClip.h"
#include "engine/face/PictureFit.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SceneCamera.h"
#include "tests/engine/face/FaceTestSupport.h"
#include "tests/support/Eventually.h"
#include "tests/support/TestOutput.h"

namespace engine::face {
namespace {

using kiln::test::EventuallyTrue;

std::string TempFile(const std::string& name) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("kiln_face_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

TEST(PictureFit, CoversTheViewAndMirrorsForTheFrontCamera) {
  // 640x480 picture on a 1280x720 view: scaled by 2, the top and bottom 120 pixels cut.
  struct Case {
    bool mirror;
    Vec2 picture;
    Vec2 view;  // origin bottom-left
  } cases[] = {
      {false, {0, 0}, {0, 720 + 120}},       {false, {100, 240}, {200, 360}},
      {true, {100, 240}, {1280 - 200, 360}}, {true, {640, 480}, {0, -120}},
      {false, {320, 60}, {640, 720}},  // the top edge of what shows
  };
  for (const auto& c : cases) {
    const PictureFit fit = PictureFit::Cover(640, 480, 1280, 720, c.mirror);
    const Vec2 v = fit.PictureToView(c.picture);
    EXPECT_NEAR(v.x, c.view.x, 1e-3) << c.mirror << " " << c.picture.x;
    EXPECT_NEAR(v.y, c.view.y, 1e-3) << c.mirror << " " << c.picture.y;
  }
  float u0, v0, u1, v1;
  PictureFit::Cover(640, 480, 1280, 720, false).VisibleUv(640, 480, &u0, &v0, &u1, &v1);
  EXPECT_FLOAT_EQ(u0, 0);
  EXPECT_FLOAT_EQ(u1, 1);
  EXPECT_NEAR(v0, 0.125f, 1e-6);
  EXPECT_NEAR(v1, 0.875f, 1e-6);
  PictureFit::Cover(640, 480, 1280, 720, true).VisibleUv(640, 480, &u0, &v0, &u1, &v1);
  EXPECT_FLOAT_EQ(u0, 1);  // the left of the view shows the right of the picture
  EXPECT_FLOAT_EQ(u1, 0);
}

// A scene as the face-paint feature builds it: a camera, the tracker, a face mesh with a
// renderer and a head object whose first child holds a model.
class FaceTrackerScene : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStderrLogging(false);
    app::Screen::SetSize(640, 480);
    GameObject* cam = world.CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<render::SceneCamera>()->nearClipPlane = 0.1f;
    mask = world.CreateGameObject("FaceMask");
    mesh = mask->AddComponent<FaceMesh>();
    mask_renderer = mask->AddComponent<render::MeshRenderer>();
    head = world.CreateGameObject("Head");
    GameObject* model = world.CreateGameObject("Model", &head->transform());
    model->AddComponent<render::MeshFilter>()->meshName = "Box";
    head_renderer = model->AddComponent<render::MeshRenderer>();
  }

  void TearDown() override { FaceTracker::SetDefaultSource(""); }

  // The tracker on a camera of its own; added on a hidden object so the fields are set
  // before it starts.
  FaceTracker* AddTracker(const std::string& source, bool front = true, float hold = 0.5f) {
    GameObject* go = world.CreateGameObject("FaceTracker");
    go->SetActive(false);
    FaceTracker* t = go->AddComponent<FaceTracker>();
    t->source = source;
    t->frontCamera = front;
    t->lostHoldSeconds = hold;
    t->faceObjects = {mask};
    t->headObject = head;
    t->CameraFailed.Add([this](const std::string& why) { failures.push_back(why); });
    go->SetActive(true);
    return t;
  }

  // Steps one frame and waits for the tracker to take the picture it asked for then.
  void StepAndWait(FaceTracker* t, double dt = 1.0 / 30) {
    const long long before = t->framesReceived();
    world.Step(dt);
    ASSERT_TRUE(EventuallyTrue([&] {
      world.Step(0);
      return t->framesReceived() > before || t->HasCameraFailed();
    }));
  }

  Vec2 ScreenOf(Vec3 world_point) {
    const Vec3 s = render::SceneCamera::main()->WorldToScreenPoint(world_point);
    return {s.x, s.y};
  }

  LogCapture log;
  World world;
  GameObject* mask = nullptr;
  GameObject* head = nullptr;
  FaceMesh* mesh = nullptr;
  render::MeshRenderer* mask_renderer = nullptr;
  render::MeshRenderer* head_renderer = nullptr;
  std::vector<std::string> failures;
};

TEST_F(FaceTrackerScene, FaceMeshLandsOnTheFaceMirroredForTheFrontCamera) {
  REQUIRE_FACE_MODELS();
  const std::string photo = std::string(FACE_TEST_DATA) + "/astronaut.png";
  for (bool front : {true, false}) {
    SCOPED_TRACE(front ? "front camera" : "back camera");
    FaceTracker* t = AddTracker(photo, front);
    for (int i = 0; i < t->seenFramesToShow + 1; ++i) StepAndWait(t);
    world.Step(0);  // the face mesh follows in the frame's update
    ASSERT_TRUE(t->faceVisible());
    ASSERT_EQ(t->face().landmarks.size(), 468u);
    // The 512x512 photo covers 640x480: scale 1.25, 80 pixels cut at top and bottom.
    const Vec3 nose = t->face().landmarks[4];
    const float x = nose.x * 1.25f, y = 480 - (nose.y * 1.25f - 80);
    const Vec2 want{front ? 640 - x : x, y};
    const Vec2 got = ScreenOf(mask->transform().TransformPoint(mesh->mesh()->positions[4]));
    EXPECT_NEAR(got.x, want.x, 1.0);
    EXPECT_NEAR(got.y, want.y, 1.0);
    // The nose is on the left half of the photo (x < 256): on the right of a mirrored view.
    EXPECT_EQ(got.x > 320, front);
    // The head sits behind the face, in front of the camera, and faces the camera.
    const Vec3 h = head->transform().position();
    EXPECT_GT(h.z, 1);
    EXPECT_NEAR(ScreenOf(h).x, want.x, 40);
    EXPECT_LT(head->transform().forward().z, -0.8f);
    EXPECT_TRUE(mask_renderer->enabled());
    EXPECT_TRUE(head_renderer->enabled());
    world.DestroyImmediate(t->gameObject());
  }
}

TEST_F(FaceTrackerScene, LostFaceKeepsItsPlaceForAMomentThenHidesTheFaceObjects) {
  REQUIRE_FACE_MODELS();
  // One second of the face, then an empty wall, then the face again.
  const cv::Mat photo = testing::Photo("astronaut.png");
  KnownMotionClip clip;
  clip.centre = {224, 125};
  const std::string video = TempFile("lost.avi");
  {
    cv::VideoWriter w(video, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, {640, 480});
    ASSERT_TRUE(w.isOpened());
    const cv::Mat wall(480, 640, CV_8UC3, cv::Scalar(120, 130, 140));
    for (int i = 0; i < 90; ++i) w.write(i < 30 || i >= 60 ? clip.Frame(photo, 0) : wall);
  }
  FaceTracker* t = AddTracker(video, true, 0.3f);
  head_renderer->SetEnabled(true);
  // The module hid this one itself; the tracker must leave it hidden.
  GameObject* extra = world.CreateGameObject("Extra", &head->transform());
  extra->AddComponent<render::MeshFilter>();
  auto* extra_renderer = extra->AddComponent<render::MeshRenderer>();
  extra_renderer->SetEnabled(false);

  double t_now = 0;
  auto step_to = [&](double until) {
    while (t_now < until) {
      StepAndWait(t);
      t_now += 1.0 / 30;
    }
  };
  // The last picture of the face is the one before 1 s; a frame later its answer is in.
  step_to(1.05);
  ASSERT_TRUE(t->faceVisible());
  const Vec3 placed = head->transform().position();
  step_to(1.2);  // the wall, within the hold
  EXPECT_TRUE(t->faceVisible());
  EXPECT_TRUE(mask_renderer->enabled());
  EXPECT_NEAR(head->transform().position().x, placed.x, 1e-4);
  step_to(1.6);  // past the hold
  EXPECT_FALSE(t->faceVisible());
  EXPECT_FALSE(mask_renderer->enabled());
  EXPECT_FALSE(head_renderer->enabled());
  step_to(2.4);  // the face is back
  EXPECT_TRUE(t->faceVisible());
  EXPECT_TRUE(mask_renderer->enabled());
  EXPECT_TRUE(head_renderer->enabled());
  EXPECT_FALSE(extra_renderer->enabled());
  EXPECT_TRUE(failures.empty());
}

// Something taken for a face for a few pictures (a pet, a pattern) never gets the mask; a
// face that stays is shown once it has been seen in a row of pictures.
TEST_F(FaceTrackerScene, AFaceIsShownOnlyOnceSeenInARowOfPictures) {
  REQUIRE_FACE_MODELS();
  const cv::Mat photo = testing::Photo("astronaut.png");
  KnownMotionClip clip;
  clip.centre = {224, 125};
  const std::string video = TempFile("flash.avi");
  const cv::Mat wall(480, 640, CV_8UC3, cv::Scalar(120, 130, 140));
  // Wall, the face for 3 pictures, wall, then the face for good.
  {
    cv::VideoWriter w(video, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, {640, 480});
    ASSERT_TRUE(w.isOpened());
    for (int i = 0; i < 60; ++i)
      w.write((i >= 10 && i < 13) || i >= 25 ? clip.Frame(photo, 0) : wall);
  }
  FaceTracker* t = AddTracker(video, true, 0.3f);
  ASSERT_GE(t->seenFramesToShow, 4);
  int first_shown = -1;
  for (int i = 0; i < 50; ++i) {
    StepAndWait(t);
    if (i < 25) {
      EXPECT_FALSE(t->faceVisible()) << "picture " << i;
    }
    if (first_shown < 0 && t->faceVisible()) first_shown = i;
  }
  // Step i asks for picture i + 1: the face is back from step 24.
  EXPECT_GE(first_shown, 24 + t->seenFramesToShow - 1);
  EXPECT_LE(first_shown, 24 + t->seenFramesToShow + 2);
  EXPECT_TRUE(t->faceVisible());
}

// A video's picture is tracked once however often the scene asks within it, and every new
// picture refills the same camera picture (one texture for the whole run).
TEST_F(FaceTrackerScene, EachVideoPictureIsTrackedOnceIntoOneStreamedPicture) {
  const std::string video = TempFile("plain.avi");
  {
    cv::VideoWriter w(video, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, {320, 240});
    ASSERT_TRUE(w.isOpened());
    for (int i = 0; i < 60; ++i) w.write(cv::Mat(240, 320, CV_8UC3, cv::Scalar(i * 4, 0, 0)));
  }
  FaceTracker* t = AddTracker(video);
  StepAndWait(t);
  const Picture* first = t->cameraPicture().get();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->streamed);
  const std::uint64_t revision = first->revision;
  // One second at 240 frames a second, each frame waiting for the picture it asked for, as
  // a headless run does (however slow the machine).
  for (int i = 0; i < 240; ++i) {
    world.Step(1.0 / 240);
    PendingWork::Await(1.0);
  }
  world.Step(0);
  EXPECT_LE(t->framesReceived(), 32);
  EXPECT_GE(t->framesReceived(), 20);
  EXPECT_EQ(t->cameraPicture().get(), first);
  EXPECT_GT(first->revision, revision);
}

TEST_F(FaceTrackerScene, CameraThatCannotBeOpenedRaisesCameraFailedOnce) {
  const std::string not_a_picture = TempFile("broken.png");
  { std::ofstream(not_a_picture) << "not a picture"; }
  for (const std::string& source : std::vector<std::string>{"/dev/video63", TempFile("missing.avi"),
                                                            not_a_picture, std::string()}) {
    SCOPED_TRACE(source);
    failures.clear();
    FaceTracker* t = AddTracker(source);
    ASSERT_TRUE(EventuallyTrue([&] {
      world.Step(1.0 / 60);
      return t->HasCameraFailed();
    }));
    for (int i = 0; i < 5; ++i) world.Step(1.0 / 60);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], t->cameraError());
    EXPECT_FALSE(t->faceVisible());
    EXPECT_EQ(t->cameraPicture(), nullptr);
    world.DestroyImmediate(t->gameObject());
  }
}

TEST_F(FaceTrackerScene, RunsSourceTakesTheDefaultCamera) {
  const std::string photo = std::string(FACE_TEST_DATA) + "/astronaut.png";
  FaceTracker::SetDefaultSource(photo);
  FaceTracker* t = AddTracker("");
  StepAndWait(t);
  ASSERT_NE(t->cameraPicture(), nullptr);
  EXPECT_EQ(t->cameraPicture()->width, 512);
  EXPECT_FALSE(t->HasCameraFailed());
}

// An off-screen frame of the scene's size.
std::unique_ptr<render::FrameRenderer> OpenFrame(int w, int h) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto frame = std::make_unique<render::FrameRenderer>();
  const auto options = render::DisplayOptions::Offscreen(w, h);
  if (!frame->Open(options)) return nullptr;
  return frame;
}

// The camera picture behind the scene, as drawn: a picture whose left half is red and
// right half blue shows blue on the left of the screen with the front camera; its green top
// stays at the top.
TEST_F(FaceTrackerScene, BackgroundIsDrawnMirroredForTheFrontCamera) {
  auto frame = OpenFrame(320, 240);
  ASSERT_TRUE(frame);
  const std::string picture = TempFile("halves.png");
  cv::Mat halves(240, 320, CV_8UC3, cv::Scalar(0, 0, 255));
  halves(cv::Rect(160, 0, 160, 240)).setTo(cv::Scalar(255, 0, 0));
  halves(cv::Rect(0, 0, 320, 30)).setTo(cv::Scalar(0, 255, 0));
  ASSERT_TRUE(cv::imwrite(picture, halves));
  world.CreateGameObject("Background")->AddComponent<CameraBackground>();
  for (bool front : {true, false}) {
    SCOPED_TRACE(front ? "front camera" : "back camera");
    FaceTracker* t = AddTracker(picture, front);
    StepAndWait(t);
    frame->Render(world);
    const Picture screen = frame->ReadScreen();
    ASSERT_TRUE(t->cameraPicture()->bottom_up);
    const std::uint8_t* left = screen.Pixel(40, 120);
    const std::uint8_t* right = screen.Pixel(280, 120);
    EXPECT_EQ(left[2] > 200 && left[0] < 50, front) << int(left[0]) << " " << int(left[2]);
    EXPECT_EQ(right[0] > 200 && right[2] < 50, front) << int(right[0]) << " " << int(right[2]);
    EXPECT_EQ(left[0] > 200, !front);
    const std::uint8_t* top = screen.Pixel(160, 240 - 10);  // read-back rows go bottom-up
    EXPECT_GT(top[1], 200);
    EXPECT_LT(top[0], 50);
    world.DestroyImmediate(t->gameObject());
  }
}

// The face in the picture hides what lies behind it: a red board through the middle of
// the head shows around the face but not over it.
TEST_F(FaceTrackerScene, FaceHidesWhatIsBehindTheHead) {
  REQUIRE_FACE_MODELS();
  auto frame = OpenFrame(640, 480);
  ASSERT_TRUE(frame);
  world.CreateGameObject("Background")->AddComponent<CameraBackground>();
  mask->SetActive(false);  // only the camera picture and the board are drawn
  GameObject* board = world.CreateGameObject("Board", &head->transform());
  board->AddComponent<render::MeshFilter>()->meshName = "Quad";
  auto* board_renderer = board->AddComponent<render::MeshRenderer>();
  board_renderer->sharedMaterial = render::MaterialAsset::Create(render::kUnlitColor);
  board_renderer->sharedMaterial->color = {1, 0, 0, 1};
  board->transform().localScale = {3, 3, 1};  // 30 cm across, wider than the face
  head_renderer->SetEnabled(false);
  FaceTracker* t = AddTracker(std::string(FACE_TEST_DATA) + "/astronaut.png", true);
  t->seenFramesToShow = 1;  // shown at once: this is about the occlusion
  for (int i = 0; i < 3; ++i) StepAndWait(t);
  ASSERT_TRUE(t->faceVisible());
  frame->Render(world);
  const Picture screen = frame->ReadScreen();
  frame->Screenshot(kiln::test::TestOutputFolder(FACE_TEST_OUTPUT) + "/face_hides_board.png");
  auto red_at = [&](Vec3 world_point) {
    const Vec2 s = ScreenOf(world_point);
    const std::uint8_t* p = screen.Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
  };
  // Nose, between the eyes, forehead, upper lip, both cheeks: inside the face's outline.
  for (int landmark : {4, 168, 151, 0, 50, 280}) {
    EXPECT_FALSE(red_at(t->worldLandmarks()[landmark])) << landmark;
  }
  // 11 cm to either side of the head's centre: beside the face.
  EXPECT_TRUE(red_at(board->transform().TransformPoint({1.1f / 3, 0, 0})));
  EXPECT_TRUE(red_at(board->transform().TransformPoint({-1.1f / 3, 0, 0})));
}

}  // namespace
}  // namespace engine::face
