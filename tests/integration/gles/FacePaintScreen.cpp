// The face-paint scene for the parity test: the sample team bundle's screen over a camera
// picture of a face, which wears the bundle's first mask.

#include <memory>
#include <string>

#include "engine/app/Screen.h"
#include "engine/core/PendingWork.h"
#include "engine/face/FaceTracker.h"
#include "engine/render/FrameRenderer.h"
#include "tests/integration/gles/ParityScreens.h"
#include "tests/module/facepaint/masks/PaintTestSupport.h"

namespace kiln::test {
namespace {

constexpr int kWidth = 720, kHeight = 1280;

class GlParityFacePaintScreen : public PaintSceneTest {
 protected:
  void SetUp() override {
    if (!ParityFolder()) GTEST_SKIP() << "drawn only for the parity test";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::app::Screen::SetSize(kWidth, kHeight);
    ASSERT_TRUE(frame_.Open(engine::render::DisplayOptions::Offscreen(kWidth, kHeight)));
    // A still picture as the camera: every frame shows the face at the same place.
    engine::face::FaceTracker::SetDefaultSource(std::string(FACE_TEST_DATA) + "/astronaut.png");
  }

  engine::render::FrameRenderer frame_;
};

TEST_F(GlParityFacePaintScreen, AMaskOnAFace) {
  OpenScene(MakeBundle(SampleBundle()));
  auto* tracker = Object("FaceTracker")->GetComponent<engine::face::FaceTracker>();
  ASSERT_TRUE(tracker);
  // Tracked again from the start, one camera picture a frame, each frame waiting for the
  // picture of the one before: every run tracks the same pictures at the same times, and
  // the face lands at the same place. As many frames as the capture hint takes to fade.
  tracker->SetEnabled(false);
  tracker->SetEnabled(true);
  for (int i = 0; i < 150; ++i) {
    world.Step(1.0 / 30);
    ASSERT_TRUE(EventuallyTrue([] { return engine::PendingWork::Count() == 0; }));
  }
  ASSERT_TRUE(tracker->faceVisible()) << "no face found";
  frame_.Invalidate();
  frame_.Render(world);
  frame_.Present();
  SaveScreen(frame_, "face_paint");
}

}  // namespace
}  // namespace kiln::test
