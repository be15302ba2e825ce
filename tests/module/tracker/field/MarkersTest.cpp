// The field markers on the virtual clock: yard-line growth, the down sign, the start
// marker's pulse, the touchdown fade and the frame animation; and the colour texts.

#include <memory>

#include "FieldTestSupport.h"
#include "engine/core/Picture.h"
#include "module/tracker/field/HexToColor.h"
#include "module/tracker/field/ImageAnimation.h"
#include "module/tracker/field/TouchDown.h"

namespace kiln::test {
namespace {

using engine::Color;

TEST(HexToColorTest, ParsesSixDigitsAndFallsBackToWhite) {
  engine::LogCapture log;
  EXPECT_EQ(HexToColor("FF0000"), (Color{1, 0, 0, 1}));
  EXPECT_EQ(HexToColor("00ff80"), (Color{0, 1, 128 / 255.0f, 1}));
  for (const char* bad : {"", "FFF", "GG0000", "FF00001", "#FF000"}) {
    SCOPED_TRACE(bad);
    log.Clear();
    EXPECT_EQ(HexToColor(bad), Color::White());
    EXPECT_EQ(log.lines().size(), 1u);
  }
}

class MarkersTest : public FieldTest {};

TEST_F(MarkersTest, YardLineGrowsAndShrinksOverOneSecond) {
  YardLine* line = MakeYardLine("DownLine");
  engine::Transform& bar = line->LineObject->transform();
  line->AnimateDownLine();
  Run(30);
  EXPECT_GT(bar.localScale.z, 1.5f);
  EXPECT_LT(bar.localScale.z, 3.25f);
  Run(31);
  EXPECT_FLOAT_EQ(bar.localScale.z, 3.25f);
  // Already at full length it stays there.
  line->AnimateScrimmageLine();
  Run(30);
  EXPECT_FLOAT_EQ(bar.localScale.z, 3.25f);
  // A shrink half way through a growth takes over from the next frame on.
  line->HideLine();
  Run(30);
  line->AnimateDownLine();
  Run(1);
  float after_one = bar.localScale.z;
  line->HideLine();
  Run(61);
  EXPECT_FLOAT_EQ(bar.localScale.z, 0);
  EXPECT_GT(after_one, 0);
  EXPECT_EQ(world.tweens().size(), 0u);
}

TEST_F(MarkersTest, DownSignTurnsAndTakesItsColour) {
  YardLine* line = MakeYardLine("DownLine");
  engine::GameObject* sign = world.CreateGameObject("PlayDownData");
  line->PlayDownData = sign;
  line->RotatePlayDownLeft();
  ExpectNear(sign->transform().rotation() * engine::Vec3{1, 0, 0}, {-1, 0, 0});
  line->RotatePlayDownRight();
  EXPECT_EQ(sign->transform().localRotation, engine::Quat::Identity());

  engine::GameObject* ui = world.CreateGameObject("DownBackground");
  line->PlayDownBGColor = ui->AddComponent<engine::ui::Image>();
  line->UpdatePlayDownColor("#FF0000");
  EXPECT_EQ(line->PlayDownBGColor->color, (Color{1, 0, 0, 1}));
  line->UpdatePlayDownColor("x00FF00");  // the first character goes whatever it is
  EXPECT_EQ(line->PlayDownBGColor->color, (Color{0, 1, 0, 1}));
  line->UpdatePlayDownColor("");
  EXPECT_EQ(line->PlayDownBGColor->color, Color::White());
}

TEST_F(MarkersTest, YardLineDrawsItsOwnSideToSideLine) {
  YardLine* line = MakeYardLine("ScrimmageLine");
  Run(1);  // its line object is made when it starts
  ASSERT_NE(line->_stline.get(), nullptr);
  EXPECT_FALSE(line->_stline->activeSelf());
  EXPECT_EQ(line->_stline->name, "StraightLine");
  auto* one = world.CreateGameObject("SideLine1");
  auto* two = world.CreateGameObject("SideLine2");
  one->transform().localPosition = {5, 0, -44};
  two->transform().localPosition = {5, 0, 44};
  line->SideLine1 = one;
  line->SideLine2 = two;
  line->color = {0, 0, 1, 1};
  line->DrawStraightLine(0.4f);
  auto* renderer = Renderer(line->_stline);
  EXPECT_TRUE(line->_stline->activeSelf());
  ExpectNear(renderer->positions[0], {5, 0, -44});
  ExpectNear(renderer->positions[1], {5, 0, 44});
  EXPECT_FLOAT_EQ(renderer->endWidth, 0.4f);
  EXPECT_EQ(renderer->endColor, (Color{0, 0, 1, 1}));
}

TEST_F(MarkersTest, StartMarkerPulsesFromItsOwnScaleAndResets) {
  BuildRig();
  engine::Transform& marker = point_a->transform();
  marker.localScale = {0.5f, 0.5f, 0.5f};
  a->SetActive(true);
  Run(1, 0.0);  // the pulse begins with the marker's first frame
  Run(1, 0.35);
  EXPECT_NEAR(marker.localScale.x, 0.55f, 1e-3f);
  Run(1, 0.35);
  EXPECT_NEAR(marker.localScale.x, 0.6f, 1e-4f);
  Run(1, 0.35);  // half way through the next repetition, from 0.5 again
  EXPECT_NEAR(marker.localScale.y, 0.55f, 1e-3f);
  point_a->Reset();
  ExpectNear(marker.localScale, {0.5f, 0.5f, 0.5f});
  point_a->SetColor("00FF00");
  EXPECT_EQ(point_a->PointCenter->drawMaterial()->color, (Color{0, 1, 0, 1}));
}

TEST_F(MarkersTest, TouchdownFadesEndlesslyWhileShownWithOneFadeAtATime) {
  engine::GameObject* effect = MakeMesh("TouchDownRight", nullptr, "Unlit/Transparent");
  effect->SetActive(false);
  effect->AddComponent<TouchDown>();
  EXPECT_EQ(world.tweens().size(), 0u);
  effect->SetActive(true);
  auto material = effect->GetComponent<engine::render::MeshRenderer>()->drawMaterial();
  Run(1, 0.25);
  EXPECT_NEAR(material->color.a, 0.75f, 1e-3f);  // sine in-out is half way at half time
  Run(1, 0.25);
  EXPECT_NEAR(material->color.a, 0.5f, 1e-3f);
  Run(1, 0.25);
  EXPECT_NEAR(material->color.a, 0.75f, 1e-3f);  // again from 1
  // Hidden, the fade ends; the touchdowns of a long game leave no fades behind, and each
  // showing blinks from the alpha the first began from.
  effect->SetActive(false);
  EXPECT_FLOAT_EQ(material->color.a, 1.0f);
  Run(1);  // the ended fade is swept at the next frame
  EXPECT_EQ(world.tweens().size(), 0u);
  EXPECT_FLOAT_EQ(material->color.a, 1.0f);
  for (int showing = 0; showing < 3; ++showing) {
    effect->SetActive(true);
    Run(1, 0.25);
    EXPECT_NEAR(material->color.a, 0.75f, 1e-3f);
    effect->SetActive(false);
  }
  effect->SetActive(true);
  Run(1);
  EXPECT_EQ(world.tweens().size(), 1u);
  // Destroyed while shown: its fade goes with it.
  world.DestroyImmediate(effect);
  Run(1);
  EXPECT_EQ(world.tweens().size(), 0u);
}

TEST_F(MarkersTest, FrameAnimationStepsThroughItsPictures) {
  engine::GameObject* go = MakeMesh("Rush", nullptr, "Unlit/Texture");
  auto* animation = go->AddComponent<ImageAnimation>();
  animation->PlayRushAnimation();
  EXPECT_EQ(world.timers().size(), 0u);  // no pictures, nothing starts

  std::vector<engine::PictureRef> pictures;
  for (int i = 0; i < 3; ++i) {
    pictures.push_back(std::make_shared<engine::Picture>(1, 1));
    animation->images.push_back({std::string(), pictures.back()});
  }
  auto shown = [&] {
    return go->GetComponent<engine::render::MeshRenderer>()->drawMaterial()->mainTexture;
  };
  for (int expected : {0, 1, 2, 0}) {
    animation->LaunchAnimation();
    EXPECT_EQ(shown(), pictures[static_cast<size_t>(expected)]);
  }
  EXPECT_EQ(animation->currentFrame, 1);

  // First step after 0.5 s, then every 0.4 s; stopping keeps the frame for a restart.
  animation->PlayRushAnimation();
  animation->PlayRushAnimation();  // a second start does not double the pace
  Run(1, 0.45);
  EXPECT_EQ(animation->currentFrame, 1);
  Run(1, 0.1);
  EXPECT_EQ(animation->currentFrame, 2);
  Run(1, 0.4);
  EXPECT_EQ(animation->currentFrame, 0);
  animation->StopRushAnimation();
  Run(5, 0.4);
  EXPECT_EQ(animation->currentFrame, 0);
  animation->currentFrame = 7;  // outside the pictures: starts over
  animation->LaunchAnimation();
  EXPECT_EQ(shown(), pictures[0]);
}

}  // namespace
}  // namespace kiln::test
