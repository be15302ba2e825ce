// The tracker's screens for the parity test: during a drive, with a play on the field and
// its banner, and before the kick-off.

#include <memory>

#include "engine/app/Screen.h"
#include "engine/core/PendingWork.h"
#include "engine/render/FrameRenderer.h"
#include "module/tracker/field/GameView.h"
#include "tests/integration/gles/ParityScreens.h"
#include "tests/module/tracker/panels/PanelsTestSupport.h"
#include "tests/support/Eventually.h"

namespace kiln::test {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

class GlParityTrackerScreen : public PanelsTest {
 protected:
  static void SetUpTestSuite() {
    if (!ParityFolder()) return;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    frame_ = std::make_unique<engine::render::FrameRenderer>();
    if (!frame_->Open(engine::render::DisplayOptions::Offscreen(kWidth, kHeight))) frame_.reset();
  }
  static void TearDownTestSuite() { frame_.reset(); }
  void SetUp() override {
    if (!ParityFolder()) GTEST_SKIP() << "drawn only for the parity test";
    ASSERT_TRUE(frame_) << "no off-screen GL context";
    engine::app::Screen::SetSize(kWidth, kHeight);
  }

  // The tracker once the feed's first box score in `state` has gone through; in game, once
  // the header shows the quarter of the first play on the field.
  void Show(const char* state) {
    NewWorld();
    server.Set(BoxPath(), BoxXml(state));
    Load();
    ASSERT_TRUE(StepUntil([this] { return boxes > 0; }));
    StepSeconds(0.5);  // the loading screen fades
    if (std::string(state) != "PREGAME") {
      ASSERT_TRUE(StepUntil([this] { return !Text(header->QuarterText).empty(); }, 1200));
      auto* view = W().Find("GameView")->GetComponent<GameView>();
      view->PlayType->text = "TWO MINUTE WARNING";
      view->PlayType->transform().parent()->gameObject()->SetActive(true);
    }
    // The plays go on for three seconds, each frame waiting for what the one before asked
    // for: every run draws the same moment.
    for (int i = 0; i < 180; ++i) {
      Step();
      ASSERT_TRUE(EventuallyTrue([] { return engine::PendingWork::Count() == 0; }));
    }
  }
  void Save(const char* screen) {
    frame_->Invalidate();
    frame_->Render(W());
    frame_->Present();
    SaveScreen(*frame_, screen);
  }

  static inline std::unique_ptr<engine::render::FrameRenderer> frame_;
};

TEST_F(GlParityTrackerScreen, DuringADrive) {
  Show("INPROGRESS");
  ASSERT_FALSE(HasFatalFailure());
  Save("tracker_drive");
}

TEST_F(GlParityTrackerScreen, BeforeTheKickOff) {
  Show("PREGAME");
  ASSERT_FALSE(HasFatalFailure());
  Save("pre_game");
}

}  // namespace
}  // namespace kiln::test
