/*
 * Checks which of three things is worn, the flat mask on the face layer, the head piece or the
 * helmet, when the carousel, the bundle's row and the helmet button all have a say. SetUp opens
 * the scene with the full bundle, so a test begins with mask1 on the face and the carousel on
 * panel 2. A tapped panel raises the carousel's MaskChange with its index and then the
 * UIController's MaskSelect with its sprite's name, and some tests call those handlers directly.
 * The last two tests cover the capture hint and the camera error screen.
 */
#include <gtest/gtest.h>

#include "engine/ui/SnappingCarousel.h"
#include "engine/ui/Text.h"
#include "module/facepaint/MaskIconButton.h"
#include "module/facepaint/UIController.h"
#include "module/launch/SceneDispatcher.h"
#include "tests/module/facepaint/masks/PaintTestSupport.h"

namespace kiln::test {
namespace {

// Ends in a slash so that a panel's name, which is its index from "0" to "4", can be appended.
const std::string kPanels = "Canvas/Carousel/Viewport/Content/";

class MaskSelectionTest : public PaintSceneTest {
 protected:
  void SetUp() override { OpenScene(MakeBundle(FullBundle())); }

  engine::ui::SnappingCarousel* Carousel() {
    return Object("Canvas/Carousel/Viewport")->GetComponent<engine::ui::SnappingCarousel>();
  }
  engine::GameObject* Head() { return Object("HeadAnchor"); }
  engine::GameObject* Face() { return Object("FaceLayer"); }
  float HeadPieceScaleX() { return Object("HeadAnchor/HeadPiece")->transform().localScale.x; }
  engine::face::FaceTracker* Tracker() {
    return Object("FaceTracker")->GetComponent<engine::face::FaceTracker>();
  }
};

TEST_F(MaskSelectionTest, CarouselStartsOnItsThirdPanelAndTheBundleMaskWins) {
  // The carousel announced panel 2 at start; the bundle's first mask came after it.
  EXPECT_EQ(Carousel()->CurrentPanel(), 2);
  // Panel 2 on its own would give mask3, so mask1 proves that the bundle's mask was applied later.
  EXPECT_EQ(FaceTextureName(), "mask1");
  EXPECT_TRUE(Face()->activeSelf());
  EXPECT_FALSE(Head()->activeSelf());
}

TEST_F(MaskSelectionTest, TappingAPanelRunsTheChangeFirstThenTheSelectionByItsSprite) {
  std::vector<std::string> calls;
  // Both listeners write to one vector, which is what makes the order between the two events
  // visible.
  Carousel()->MaskChange.Add([&](int n) { calls.push_back("change " + std::to_string(n)); });
  UIController::instance()->MaskSelect.Add(
      [&](const std::string& m) { calls.push_back("select " + m); });

  Press(kPanels + "2");
  // Panel numbers start at 0 and mask names at 1, so panel 2 carries mask3.
  EXPECT_EQ(calls, (std::vector<std::string>{"change 2", "select mask3"}));
  EXPECT_EQ(FaceTextureName(), "mask3");
  EXPECT_TRUE(Face()->activeSelf());
  EXPECT_FALSE(Head()->activeSelf());
  EXPECT_EQ(Carousel()->CurrentPanel(), 2);
}

TEST_F(MaskSelectionTest, TheHeadPieceIsMirroredForTheCameraInUse) {
  auto* tracker = Tracker();
  // A reference to the live scale, so that each case can set the sign it starts from.
  auto& scale = Object("HeadAnchor/HeadPiece")->transform().localScale;

  tracker->frontCamera = true;
  scale.x = -0.1f;
  Press(kPanels + "0");
  EXPECT_TRUE(Head()->activeSelf());
  EXPECT_FALSE(Face()->activeSelf());
  EXPECT_FLOAT_EQ(HeadPieceScaleX(), 0.1f);

  tracker->frontCamera = false;
  // Both starting signs must end at -0.1. The sign is set from the camera and not flipped; a plain
  // negation would turn -0.1 into 0.1 when the same mask is chosen again.
  for (float before : {0.1f, -0.1f}) {
    scale.x = before;
    UIController::instance()->OnMaskChange(0);
    EXPECT_FLOAT_EQ(HeadPieceScaleX(), -0.1f) << before;
  }
  // A flat mask takes the head piece off again.
  Press(kPanels + "1");
  EXPECT_FALSE(Head()->activeSelf());
  EXPECT_EQ(FaceTextureName(), "mask2");
}

TEST_F(MaskSelectionTest, ChangesAndSelectionsByNameAndIndex) {
  auto* ui = UIController::instance();
  struct Case {
    int panel;
    std::string texture;
  };
  // Panel 7 lies beyond the five panels: it has no picture, and the face is shown bare.
  for (const Case& c : {Case{4, "mask5"}, Case{3, "mask4"}, Case{1, "mask2"}, Case{7, "<none>"}}) {
    ui->OnMaskChange(c.panel);
    EXPECT_EQ(FaceTextureName(), c.texture) << c.panel;
    EXPECT_TRUE(Face()->activeSelf());
    EXPECT_FALSE(Head()->activeSelf());
  }
  // This name selects the head piece instead of a face texture, as panel 0 does.
  ui->OnMaskSelect("mask1_3d");
  EXPECT_TRUE(Head()->activeSelf());
  EXPECT_FALSE(Face()->activeSelf());
  // A name with no picture still shows the face, bare.
  ui->OnMaskSelect("no_such_mask");
  EXPECT_FALSE(FaceTexture());
  EXPECT_TRUE(Face()->activeSelf());
  EXPECT_FALSE(Head()->activeSelf());
}

TEST_F(MaskSelectionTest, ASwipeAloneChangesTheMask) {
  auto* carousel = Carousel();
  carousel->OnBeginDrag();
  // Dragging by two panel steps in the negative direction moves forward, from panel 2 to panel 4.
  // There is no tap here, so the change event alone must switch the mask.
  carousel->OnDrag(-2 * carousel->PanelStep());
  carousel->OnEndDrag();
  Step();
  EXPECT_EQ(carousel->CurrentPanel(), 4);
  EXPECT_EQ(FaceTextureName(), "mask5");
}

TEST_F(MaskSelectionTest, ABundleMaskTapLeavesTheCarouselWhereItIs) {
  Press(kPanels + "3");
  Press(RowButtons()[2]);
  // Panel 3 stands for mask4 while the face wears the bundle's mask2, so the carousel's position
  // does not tell what is worn.
  EXPECT_EQ(Carousel()->CurrentPanel(), 3);
  EXPECT_EQ(FaceTextureName(), "mask2");
}

// Either way round: a carousel mask takes the helmet off, and the helmet takes the horned
// head piece off.
TEST_F(MaskSelectionTest, TheHelmetAndTheHeadPieceAreNeverWornTogether) {
  auto* helmet = Object("HelmetAnchor/HelmetModel");
  // The order matters: panel 0 comes last so that the head piece is still on for the checks after
  // the loop.
  for (const char* panel : {"1", "0"}) {
    Press("Canvas/MaskRow/IconScrollPanel/HelmetButton");
    // Fatal, because the later check that the helmet is off would prove nothing if it had never
    // been on.
    ASSERT_TRUE(helmet->activeSelf());
    EXPECT_FALSE(Head()->activeSelf()) << panel;
    EXPECT_FALSE(Face()->activeSelf()) << panel;
    Press(kPanels + panel);
    EXPECT_FALSE(helmet->activeSelf()) << panel;
  }
  ASSERT_TRUE(Head()->activeSelf());  // the head piece of panel 0 is on
  Press("Canvas/MaskRow/IconScrollPanel/HelmetButton");
  EXPECT_TRUE(helmet->activeSelf());
  EXPECT_FALSE(Head()->activeSelf());
  // A swipe back to the head piece takes the helmet off again.
  UIController::instance()->OnMaskChange(0);
  EXPECT_TRUE(Head()->activeSelf());
  EXPECT_FALSE(helmet->activeSelf());
}

TEST_F(MaskSelectionTest, APanelWhoseNameIsNoNumberDoesNothing) {
  auto* panel = Object(kPanels + "3");
  // The click handler reads the panel's index from the object's name, so a name that is no number
  // leaves both mask and carousel as they were.
  panel->name = "three";
  std::string before = FaceTextureName();
  panel->GetComponent<MaskIconButton>()->ClickMaskButton();
  EXPECT_EQ(FaceTextureName(), before);
  EXPECT_EQ(Carousel()->CurrentPanel(), 2);
}

TEST_F(MaskSelectionTest, TheCaptureHintFadesAfterTwoSeconds) {
  auto* hint = Object("Canvas/SharePanel/TaptoCaptureText")->GetComponent<engine::ui::Text>();
  EXPECT_FLOAT_EQ(hint->color.a, 1.0f);
  // The three waits sample the fade at about 1.5, 3 and 4.5 seconds: not yet begun, under way, and
  // finished.
  StepSeconds(1.5);
  EXPECT_FLOAT_EQ(hint->color.a, 1.0f);
  StepSeconds(1.5);
  EXPECT_GT(hint->color.a, 0.0f);
  EXPECT_LT(hint->color.a, 1.0f);
  StepSeconds(1.5);
  EXPECT_FLOAT_EQ(hint->color.a, 0.0f);
}

TEST_F(MaskSelectionTest, ACameraThatCannotBeOpenedShowsThePermissionMessage) {
  // The test's camera is a file that does not exist.
  for (int i = 0; i < 120 && !Tracker()->HasCameraFailed(); ++i) Step();
  ASSERT_TRUE(Tracker()->HasCameraFailed());
  // One more frame lets the screen react to the failure.
  Step();
  EXPECT_EQ(Object("Canvas/CameraError/ErrorText")->GetComponent<engine::ui::Text>()->text,
            SceneDispatcher::kPermissionText);
  EXPECT_TRUE(Object("Canvas/CameraError/ErrorScreen")->activeSelf());
  EXPECT_TRUE(Object("Canvas/CameraError/BackButton")->activeSelf());
  Press("Canvas/CameraError/BackButton");
  // Here the back button does end the world, whereas LoadAssetBundle's Quit only sends the task to
  // the background.
  EXPECT_TRUE(world.quitRequested());
}

}  // namespace
}  // namespace kiln::test
