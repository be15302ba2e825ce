#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/SceneCamera.h"
#include "engine/render/UiLayer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/render/UiRect.h"

namespace engine::render {
namespace {

TEST(UiLayerTiles, ClearPartlyAndOpaqueTilesMergeInRunsAlongEachRow) {
  constexpr int k = UiLayer::kTile;
  struct Case {
    const char* what;
    int width, height;
    // Fills the alpha map (rows bottom-up).
    void (*fill)(std::vector<std::uint8_t>& a, int w, int h);
    std::vector<PixelRect> opaque, blended;
    PixelRect see_through;
  };
  const std::vector<Case> cases = {
      {"all clear", 2 * k, 2 * k, [](auto&, int, int) {}, {}, {}, {0, 0, 2 * k, 2 * k}},
      {"an opaque bottom row of tiles and one pixel showing above it",
       3 * k,
       2 * k,
       [](auto& a, int w, int) {
         for (int y = 0; y < k; ++y)
           for (int x = 0; x < w; ++x) a[y * w + x] = 255;
         a[(k + 3) * w + 2 * k + 5] = 1;
       },
       {{0, 0, 3 * k, k}},
       {{2 * k, k, k, k}},
       {0, k, 3 * k, k}},
      {"a row opaque, partly covered, opaque again, cut short at the edge",
       3 * k + 4,
       k,
       [](auto& a, int w, int) {
         for (int y = 0; y < k; ++y)
           for (int x = 0; x < w; ++x) a[y * w + x] = (x >= k && x < 2 * k && y == 0) ? 128 : 255;
       },
       {{0, 0, k, k}, {2 * k, 0, k + 4, k}},
       {{k, 0, k, k}},
       {k, 0, k, k}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(c.width) * c.height, 0);
    c.fill(alpha, c.width, c.height);
    std::vector<PixelRect> opaque, blended;
    PixelRect see;
    UiLayer::Classify(alpha, c.width, c.height, &opaque, &blended, &see);
    auto same = [](const std::vector<PixelRect>& a, const std::vector<PixelRect>& b) {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].width != b[i].width ||
            a[i].height != b[i].height)
          return false;
      return true;
    };
    EXPECT_TRUE(same(opaque, c.opaque));
    EXPECT_TRUE(same(blended, c.blended));
    EXPECT_EQ(see.x, c.see_through.x);
    EXPECT_EQ(see.y, c.see_through.y);
    EXPECT_EQ(see.width, c.see_through.width);
    EXPECT_EQ(see.height, c.see_through.height);
  }
}

constexpr int kWidth = 64, kHeight = 96;

// A camera whose picture changes every frame (its clear colour) under a styled screen: an
// opaque bar over the top quarter and a half-transparent panel in the middle.
class UiLayerFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SetStderrLogging(false);
    app::Screen::Reset();
    ASSERT_TRUE(frame_.Open(DisplayOptions::Offscreen(kWidth, kHeight)));
    world_.onRender.Add([this] { frame_.Render(world_); });
    camera_ = world_.CreateGameObject("Main Camera")->AddComponent<SceneCamera>();
    GameObject* canvas = world_.CreateGameObject("Canvas");
    Rect(canvas, {0, 0}, {1, 1});
    canvas->AddComponent<ui::Canvas>();
    GameObject* bar = world_.CreateGameObject("Bar", &canvas->transform());
    Rect(bar, {0, 0.75f}, {1, 1});
    bar->AddComponent<ui::Image>()->color = {0.2f, 0.8f, 0.2f, 1};
    GameObject* panel = world_.CreateGameObject("Panel", &canvas->transform());
    Rect(panel, {0.25f, 0.25f}, {0.75f, 0.5f});
    panel_ = panel->AddComponent<ui::Image>();
    panel_->color = {1, 1, 1, 0.5f};
  }
  void TearDown() override { app::Screen::Reset(); }

  // One frame with the camera cleared to grey `level` (0..1).
  void Step(float level) {
    camera_->backgroundColor = {level, level, level, 1};
    world_.Step(1.0 / 60);
    frame_.Present();
  }

  // Every pixel as the layer over the camera's grey should make it, within a rounding step.
  void ExpectScreen(float level, const Color& panel) {
    const Picture screen = frame_.ReadScreen();
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int top_y = kHeight - 1 - y;  // read-back rows go bottom-up
        float want[3] = {level, level, level};
        if (top_y < kHeight / 4) {
          want[0] = 0.2f, want[1] = 0.8f, want[2] = 0.2f;
        } else if (top_y >= kHeight / 2 && top_y < kHeight * 3 / 4 && x >= kWidth / 4 &&
                   x < kWidth * 3 / 4) {
          const float c[3] = {panel.r, panel.g, panel.b};
          for (int i = 0; i < 3; ++i) want[i] = c[i] * panel.a + level * (1 - panel.a);
        }
        const std::uint8_t* p = screen.Pixel(x, y);
        for (int i = 0; i < 3; ++i) wrong += std::abs(p[i] - want[i] * 255) > 2.5f;
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  FrameRenderer frame_;
  World world_;
  SceneCamera* camera_ = nullptr;
  ui::Image* panel_ = nullptr;
};

TEST_F(UiLayerFrameTest, TheKeptLayerLooksAsIfDrawnOverEachFrameAndSparesTheCoveredPart) {
  float level = 0.1f;
  for (int i = 0; i < 3; ++i) Step(level += 0.05f);  // the layer is kept from here
  ExpectScreen(level, panel_->color);
  for (int i = 0; i < 4; ++i) {
    Step(level += 0.05f);
    ExpectScreen(level, panel_->color);
    // Under the opaque bar (its tiles whole) the scene is not drawn again.
    EXPECT_LE(frame_.last_drawn_area().height, kHeight - UiLayer::kTile);
    EXPECT_EQ(frame_.renderer().stats().draw_calls, 2) << "the opaque and the blended tiles";
  }
  // A changed screen is drawn as it now is, and kept again once it stays.
  panel_->color = {1, 0, 0, 0.25f};
  for (int i = 0; i < 5; ++i) {
    Step(level -= 0.05f);
    ExpectScreen(level, panel_->color);
  }
  EXPECT_LE(frame_.last_drawn_area().height, kHeight - UiLayer::kTile);
  // A frame that must be drawn whole (nothing kept on the screen) is whole and right.
  frame_.Invalidate();
  Step(level);
  EXPECT_EQ(frame_.last_drawn_area().height, kHeight);
  ExpectScreen(level, panel_->color);
}

}  // namespace
}  // namespace engine::render
