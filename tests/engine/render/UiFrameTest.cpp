#include <gtest/gtest.h>

#include "GlFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiPointer.h"

namespace engine::render {
namespace {

// A world stepped as the runner steps it: the pointer plays its input at the frame start,
// the UI pass draws in the render hooks, both on one layout.
class UiFrameTest : public GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    world.onFrameStart.Add([this] { pointer.Update(world, kSize, kSize); });
    world.onRender.Add([this] {
      renderer_->BeginFrame();
      renderer_->BeginCamera(OrthoCamera());
      renderer_->EndCamera();
      draw2d_->Begin();
      ui.Render(world, *draw2d_, kSize, kSize);
      draw2d_->End();
    });
    GameObject* canvas = world.CreateGameObject("Canvas");
    canvas->AddComponent<ui::Canvas>()->referenceResolution = {kSize, kSize};
    GameObject* go = world.CreateGameObject("Button", &canvas->transform());
    rect = go->AddComponent<ui::RectTransform>();
    rect->anchorMin = rect->anchorMax = rect->pivot = {0, 0};
    rect->anchoredPosition = {20, 20};
    rect->sizeDelta = {60, 60};
    go->AddComponent<ui::Image>()->color = {1, 0, 0, 1};
    button = go->AddComponent<ui::Button>();
    button->onClickCallbacks.Add([this] { ++clicks; });
  }
  void Click(Vec2 p) {
    pointer.Move(p);
    pointer.Down(p);
    pointer.Up(p);
  }

  World world;
  UiRenderer ui;
  ui::UiPointer pointer{&ui.layout()};
  ui::RectTransform* rect = nullptr;
  ui::Button* button = nullptr;
  int clicks = 0;
};

TEST_F(UiFrameTest, OneLayoutPerFrameServesDrawingAndInput) {
  for (int i = 0; i < 3; ++i) world.Step(1.0 / 60);
  const std::uint64_t before = ui.layout().builds();
  pointer.Move({50, 50});
  for (int i = 0; i < 10; ++i) world.Step(1.0 / 60);
  EXPECT_EQ(ui.layout().builds() - before, 10u);
  EXPECT_EQ(button->state(), ui::Button::State::kHighlighted);
  Click({50, 50});
  world.Step(1.0 / 60);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ui.layout().builds() - before, 11u);
}

TEST_F(UiFrameTest, ASecondPassOfTheFrameCanKeepItsLayout) {
  world.Step(1.0 / 60);
  const Picture first = Screen();
  const std::uint64_t before = ui.layout().builds();
  draw2d_->Begin();
  ui.Render(world, *draw2d_, kSize, kSize, false);
  draw2d_->End();
  EXPECT_EQ(ui.layout().builds(), before);
  EXPECT_EQ(Screen().rgba, first.rgba);
  // Not when an object of it is gone.
  world.DestroyImmediate(button->gameObject());
  draw2d_->Begin();
  ui.Render(world, *draw2d_, kSize, kSize, false);
  draw2d_->End();
  EXPECT_EQ(ui.layout().builds(), before + 1);
}

TEST_F(UiFrameTest, AClickHitsWhatTheLastFrameShowed) {
  world.Step(1.0 / 60);
  // The button moves after its frame was drawn (as an end-of-frame change would): the
  // screen still shows it at its old place, and that is where a tap reaches it.
  rect->anchoredPosition = {120, 120};
  ExpectColor(Screen(), 50, 50, {1, 0, 0, 1});
  Click({50, 50});
  world.Step(1.0 / 60);
  EXPECT_EQ(clicks, 1);
  // From then on the button is drawn and hit at its new place.
  ExpectColor(Screen(), 150, 150, {1, 0, 0, 1});
  Click({50, 50});
  world.Step(1.0 / 60);
  EXPECT_EQ(clicks, 1);
  Click({150, 150});
  world.Step(1.0 / 60);
  EXPECT_EQ(clicks, 2);
}

TEST_F(UiFrameTest, ObjectsGoneSinceTheDrawingAreLaidOutAgain) {
  world.Step(1.0 / 60);
  world.DestroyImmediate(button->gameObject());
  const std::uint64_t before = ui.layout().builds();
  Click({50, 50});
  world.Step(1.0 / 60);  // the drawn layout names a destroyed object: input lays out anew
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(ui.layout().builds() - before, 2u);
}

}  // namespace
}  // namespace engine::render
