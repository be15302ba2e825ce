#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererComponent.h"
#include "engine/render/SceneCamera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"
#include "tests/engine/render/UiRect.h"

namespace engine::render {
namespace {

constexpr int kWidth = 160, kHeight = 120;

PictureRef Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto p = std::make_shared<Picture>(w, h);
  for (size_t i = 0; i < p->rgba.size(); i += 4) {
    p->rgba[i] = r;
    p->rgba[i + 1] = g;
    p->rgba[i + 2] = b;
    p->rgba[i + 3] = 255;
  }
  p->alpha = false;
  p->revision = 1;
  return p;
}

// A small scene with something of every kind the frame draws: a camera, a box, a line, and
// over them a panel with a picture and a text, stepped on the virtual clock.
class FrameRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SetStderrLogging(false);
    app::Screen::Reset();
    const auto options = DisplayOptions::Offscreen(kWidth, kHeight);
    ASSERT_TRUE(frame_.Open(options));
    world_.onRender.Add([this] { frame_.Render(world_); });

    GameObject* cam = world_.CreateGameObject("Main Camera");
    cam->transform().SetPosition({0, 0, -10});
    camera_ = cam->AddComponent<SceneCamera>();
    camera_->backgroundColor = {0, 0, 0.5f, 1};

    box_ = world_.CreateGameObject("Box");
    box_->AddComponent<MeshFilter>()->meshName = "Box";
    box_->AddComponent<MeshRenderer>()->SetMaterial(MaterialAsset::Create(kUnlitColor));

    GameObject* line = world_.CreateGameObject("Line");
    line_ = line->AddComponent<LineRenderer>();
    line_->positions = {{-3, -2, 0}, {3, -2, 0}};
    line_->startWidth = line_->endWidth = 0.3f;

    GameObject* canvas = world_.CreateGameObject("Canvas");
    Rect(canvas, {0, 0}, {1, 1});
    canvas->AddComponent<ui::Canvas>();
    group_ = canvas->AddComponent<ui::CanvasGroup>();
    GameObject* panel = world_.CreateGameObject("Panel", &canvas->transform());
    panel_ = Rect(panel, {0, 0.75f}, {0.25f, 1});
    picture_ = Solid(4, 4, 0, 255, 0);
    image_ = panel->AddComponent<ui::Image>();
    image_->sprite.picture = picture_;
    GameObject* label = world_.CreateGameObject("Label", &canvas->transform());
    Rect(label, {0.3f, 0.8f}, {1, 1});
    text_ = label->AddComponent<ui::Text>();
    text_->text = "Loading...";
    text_->color = Color::White();
  }

  void TearDown() override { app::Screen::Reset(); }

  // Steps one frame; true when it was drawn.
  bool Step() {
    const auto drawn = frame_.frames_drawn();
    world_.Step(1.0 / 60);
    frame_.Present();
    return frame_.frames_drawn() > drawn;
  }

  // The screen's pixel (x, y) counted from the top-left.
  const std::uint8_t* At(const Picture& p, int x, int y) { return p.Pixel(x, kHeight - 1 - y); }

  FrameRenderer frame_;
  World world_;
  SceneCamera* camera_ = nullptr;
  GameObject* box_ = nullptr;
  LineRenderer* line_ = nullptr;
  ui::CanvasGroup* group_ = nullptr;
  ui::RectTransform* panel_ = nullptr;
  ui::Image* image_ = nullptr;
  ui::Text* text_ = nullptr;
  PictureRef picture_;
};

TEST_F(FrameRendererTest, AnUnchangedFrameIsDrawnOnceAndTheScreenKeepsIt) {
  EXPECT_TRUE(Step());
  const Picture drawn = frame_.ReadScreen();
  EXPECT_FALSE(Step());
  EXPECT_FALSE(Step());
  EXPECT_FALSE(frame_.drew());
  EXPECT_EQ(frame_.frames_drawn(), 1);
  EXPECT_EQ(frame_.frames_skipped(), 2);
  // The picture while idle is the drawn one, and drawing the same frame again gives it too.
  EXPECT_EQ(frame_.ReadScreen().rgba, drawn.rgba);
  frame_.Invalidate();
  EXPECT_TRUE(Step());
  EXPECT_EQ(frame_.ReadScreen().rgba, drawn.rgba);
  EXPECT_FALSE(Step());
}

TEST_F(FrameRendererTest, EveryKindOfChangeIsDrawnOnceAndShows) {
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  std::vector<Change> changes = {
      {"a moved object",
       [&] {
         box_->transform().SetPosition({1, 0, 0});
       }},
      {"a material colour",
       [&] {
         box_->GetComponent<MeshRenderer>()->material()->color = {1, 0, 0, 1};
       }},
      {"a moved line point",
       [&] {
         line_->SetPosition(1, {3, 2, 0});
       }},
      {"a line colour",
       [&] {
         line_->endColor = {1, 1, 0, 1};
       }},
      {"a camera move",
       [&] {
         camera_->transform().SetPosition({0.5f, 0, -10});
       }},
      {"a camera clear colour",
       [&] {
         camera_->backgroundColor = {0.3f, 0, 0, 1};
       }},
      {"a changed text", [&] { text_->text = "Loaded"; }},
      {"a text colour",
       [&] {
         text_->color = {1, 0, 0, 1};
       }},
      {"a moved panel",
       [&] {
         panel_->anchorMax = {0.3f, 1};
       }},
      {"an image colour",
       [&] {
         image_->color = {1, 0.5f, 0.5f, 1};
       }},
      {"pixels changed in place",
       [&] {
         picture_->rgba[0] = 255;
         ++picture_->revision;
       }},
      // Made right after the old one went, the new picture often gets its address.
      {"a picture replaced by one of the same size",
       [&] {
         picture_.reset();
         image_->sprite.picture.reset();
         picture_ = Solid(4, 4, 255, 0, 255);
         picture_->revision = 1;
         image_->sprite.picture = picture_;
       }},
      {"a group fading", [&] { group_->alpha = 0.5f; }},
      {"a hidden object", [&] { box_->SetActive(false); }},
  };
  ASSERT_TRUE(Step());
  for (const Change& c : changes) {
    const Picture before = frame_.ReadScreen();
    c.make();
    EXPECT_TRUE(Step()) << c.what;
    EXPECT_NE(frame_.ReadScreen().rgba, before.rgba) << c.what << " does not show";
    EXPECT_FALSE(Step()) << c.what << " is drawn again";
  }
}

TEST_F(FrameRendererTest, AChangeInPartOfTheScreenIsDrawnThereAndLooksAsIfDrawnWhole) {
  struct Change {
    const char* what;
    std::function<void()> make;
    bool in_part;  // drawn in part of the screen, or whole
  };
  const std::vector<Change> changes = {
      {"a moved object",
       [&] {
         box_->transform().SetPosition({1, 0.5f, 0});
       },
       true},
      {"a moved line point",
       [&] {
         line_->SetPosition(1, {3, 1, 0});
       },
       true},
      {"an image colour",
       [&] {
         image_->color = {1, 0.5f, 0.5f, 1};
       },
       true},
      {"a moved panel",
       [&] {
         panel_->anchorMax = {0.35f, 1};
       },
       true},
      {"a hidden object", [&] { box_->SetActive(false); }, false},  // one call fewer
      {"a changed text", [&] { text_->text = "Loaded"; }, true},
      {"a camera move",
       [&] {
         camera_->transform().SetPosition({0.5f, 0, -10});
       },
       false},
  };
  ASSERT_TRUE(Step());
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const auto in_part = frame_.frames_drawn_in_part();
    c.make();
    ASSERT_TRUE(Step());
    EXPECT_EQ(frame_.frames_drawn_in_part() - in_part, c.in_part ? 1 : 0);
    const Picture drawn = frame_.ReadScreen();
    frame_.Invalidate();
    ASSERT_TRUE(Step());
    // No pixel left over from the frame before.
    EXPECT_EQ(drawn.rgba, frame_.ReadScreen().rgba);
  }
}

// A header with the score and the clock over a band, and a description bar at the foot:
// a changed text is drawn again inside its own band only, and the screen then looks as if
// drawn whole.
TEST_F(FrameRendererTest, AChangedTextIsDrawnOnlyInItsBand) {
  GameObject* canvas = world_.Find("Canvas");
  auto add_text = [&](const char* name, Vec2 min, Vec2 max, const char* words, TextAnchor align) {
    GameObject* go = world_.CreateGameObject(name, &canvas->transform());
    Rect(go, min, max);
    auto* t = go->AddComponent<ui::Text>();
    t->text = words;
    t->fontSize = 12;
    t->alignment = align;
    t->color = Color::White();
    return t;
  };
  GameObject* band = world_.CreateGameObject("Band", &canvas->transform());
  Rect(band, {0, 0.55f}, {1, 0.72f});
  band->AddComponent<ui::Image>()->color = {0.1f, 0.1f, 0.3f, 0.8f};
  ui::Text* score =
      add_text("Score", {0, 0.55f}, {0.6f, 0.72f}, "NE 24 - PHI 31", TextAnchor::kMiddleLeft);
  ui::Text* clock = add_text("Clock", {0.7f, 0.55f}, {1, 0.72f}, "12:04", TextAnchor::kMiddleRight);
  ui::Text* description = add_text("Description", {0, 0}, {1, 0.2f}, "T.Brady pass short left",
                                   TextAnchor::kMiddleCenter);
  struct Change {
    const char* what;
    std::function<void()> make;
    ui::Text* text;
  };
  const std::vector<Change> changes = {
      {"the score", [&] { score->text = "NE 31 - PHI 31"; }, score},
      {"the clock", [&] { clock->text = "12:03"; }, clock},
      {"the clock, one digit narrower", [&] { clock->text = "9:59"; }, clock},
      {"the description", [&] { description->text = "N.Foles pass deep right TOUCHDOWN"; },
       description},
  };
  ASSERT_TRUE(Step());
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const auto in_part = frame_.frames_drawn_in_part();
    c.make();
    ASSERT_TRUE(Step());
    ASSERT_EQ(frame_.frames_drawn_in_part() - in_part, 1);
    // Inside the text's own rectangle, with the pixel kept around it for filtering.
    const auto* rt = c.text->gameObject()->GetComponent<ui::RectTransform>();
    const int left = static_cast<int>(rt->anchorMin.x * kWidth) - 1;
    const int right = static_cast<int>(rt->anchorMax.x * kWidth) + 1;
    const int bottom = static_cast<int>(rt->anchorMin.y * kHeight) - 1;
    const int top = static_cast<int>(rt->anchorMax.y * kHeight) + 1;
    const PixelRect area = frame_.last_drawn_area();
    EXPECT_GT(area.width * area.height, 0);
    EXPECT_GE(area.x, left);
    EXPECT_LE(area.x + area.width, right);
    EXPECT_GE(area.y, bottom);
    EXPECT_LE(area.y + area.height, top);
    const Picture drawn = frame_.ReadScreen();
    frame_.Invalidate();
    ASSERT_TRUE(Step());
    EXPECT_EQ(drawn.rgba, frame_.ReadScreen().rgba);
  }
}

// Without a camera the screen is cleared to black; a frame drawn in part clears only there.
TEST_F(FrameRendererTest, AFrameWithoutCamerasDrawnInPartKeepsTheRestOfTheScreen) {
  camera_->gameObject()->SetActive(false);
  ASSERT_TRUE(Step());
  const auto in_part = frame_.frames_drawn_in_part();
  text_->text = "Loaded";
  ASSERT_TRUE(Step());
  EXPECT_EQ(frame_.frames_drawn_in_part() - in_part, 1);
  const Picture drawn = frame_.ReadScreen();
  EXPECT_GT(At(drawn, 2, 2)[1], 200);  // the panel's picture, outside the text's band
  frame_.Invalidate();
  ASSERT_TRUE(Step());
  EXPECT_EQ(drawn.rgba, frame_.ReadScreen().rgba);
}

// Fits one quad to each camera's view as it is drawn, as a camera picture behind the
// scene does: the same mesh holds another shape for each camera.
class PerCameraQuad : public RendererComponent {
 public:
  void Draw(Renderer& renderer, const CameraData& camera) override {
    // Left camera: a quad over its whole view; right camera: a sliver at its left edge.
    const float x1 = camera.viewport.x < 0.25f ? 20.0f : -19.0f;
    std::vector<Vec3> positions{{-20, -20, 0}, {x1, -20, 0}, {x1, 20, 0}, {-20, 20, 0}};
    if (positions != quad->positions) {
      quad->positions = std::move(positions);
      ++quad->revision;
    }
    MaterialData m;
    m.color = {1, 1, 0, 1};
    renderer.DrawMesh(quad, Mat4::Identity(), m);
  }
  MeshRef quad = [] {
    auto mesh = std::make_shared<Mesh>();
    mesh->indices = {0, 1, 2, 0, 2, 3};
    return mesh;
  }();
};

TEST_F(FrameRendererTest, AMeshChangedBetweenCamerasIsDrawnAsEachCameraSawIt) {
  box_->SetActive(false);
  line_->SetPositionCount(0);
  text_->text.clear();
  image_->color.a = 0;
  camera_->rect = {0, 0, 0.5f, 1};
  GameObject* right = world_.CreateGameObject("Right Camera");
  right->transform().SetPosition({0, 0, -10});
  auto* right_camera = right->AddComponent<SceneCamera>();
  right_camera->rect = {0.5f, 0, 0.5f, 1};
  right_camera->depth = 1;
  right_camera->backgroundColor = {0, 0, 0.5f, 1};
  world_.CreateGameObject("Quad")->AddComponent<PerCameraQuad>();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Step();
    const Picture p = frame_.ReadScreen();
    // The left view is covered; the right one shows its clear colour in the middle.
    EXPECT_GT(At(p, kWidth / 4, kHeight / 2)[0], 200);
    EXPECT_LT(At(p, 3 * kWidth / 4, kHeight / 2)[0], 50);
  }
}

TEST_F(FrameRendererTest, ATweenDrawsEachOfItsFramesThenStops) {
  ASSERT_TRUE(Step());
  ui::TweenAlpha(*group_, 0.2f, 0.1f);
  int drawn = 0;
  for (int i = 0; i < 12; ++i) drawn += Step() ? 1 : 0;
  EXPECT_GE(drawn, 5);
  EXPECT_FALSE(Step());
  EXPECT_FALSE(Step());
}

TEST_F(FrameRendererTest, TapsResizesExposuresAndDrawsBetweenFramesForceTheFrame) {
  ASSERT_TRUE(Step());
  ASSERT_FALSE(Step());
  int taps = 0;
  const int token = frame_.AddFrameTap([&](FrameRenderer&) { ++taps; });
  EXPECT_TRUE(Step());
  EXPECT_TRUE(Step());
  EXPECT_EQ(taps, 2);
  frame_.RemoveFrameTap(token);
  EXPECT_FALSE(Step());
  const int camera_token = frame_.AddCameraTap([&](FrameRenderer&) { ++taps; });
  EXPECT_TRUE(Step());
  frame_.RemoveCameraTap(camera_token);
  EXPECT_FALSE(Step());

  // A tap that wants some frames only forces those and runs in those alone; the frames
  // between are left as they were.
  bool wanted = false;
  taps = 0;
  const int some_token =
      frame_.AddCameraTap([&](FrameRenderer&) { ++taps; }, [&] { return wanted; });
  EXPECT_FALSE(Step());
  wanted = true;
  EXPECT_TRUE(Step());
  wanted = false;
  EXPECT_FALSE(Step());
  EXPECT_EQ(taps, 1);
  // A frame that changes without the tap wanting it is drawn, without the tap.
  text_->text = "changed";
  EXPECT_TRUE(Step());
  EXPECT_EQ(taps, 1);
  frame_.RemoveCameraTap(some_token);

  app::Screen::SetOrientation(app::ScreenOrientation::kPortrait);
  EXPECT_TRUE(Step());
  EXPECT_EQ(frame_.ReadScreen().width, kHeight);
  EXPECT_FALSE(Step());

  // A window that was covered and shown again is drawn again.
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  ASSERT_EQ(SDL_PushEvent(&exposed), 1) << SDL_GetError();
  EXPECT_TRUE(Step());
  EXPECT_FALSE(Step());

  // Something drawn over the screen between frames is drawn over by the next one.
  frame_.draw2d().Begin();
  frame_.draw2d().DrawRect({0, 0, 500, 500}, {1, 0, 0, 1});
  frame_.draw2d().End();
  EXPECT_TRUE(Step());
  EXPECT_FALSE(Step());
}

// Camera 0 shows a quad with the picture camera 1 draws into a target, so each frame shows
// what the target held a frame earlier: a change to the target is drawn twice.
TEST_F(FrameRendererTest, APictureDrawnIntoATargetIsShownOnceItSettled) {
  box_->SetActive(false);
  auto target = std::make_shared<RenderTarget>(16, 16);
  GameObject* feeder = world_.CreateGameObject("Target Camera");
  feeder->transform().SetPosition({100, 0, -10});
  auto* feeder_camera = feeder->AddComponent<SceneCamera>();
  feeder_camera->depth = 1;
  feeder_camera->targetTexture = target;
  feeder_camera->backgroundColor = {1, 0, 0, 1};
  GameObject* quad = world_.CreateGameObject("Screen Quad");
  quad->transform().localScale = {20, 20, 1};
  auto material = MaterialAsset::Create(kUnlitTexture);
  material->mainTexture = target->texture();
  quad->AddComponent<MeshFilter>();
  quad->AddComponent<MeshRenderer>()->SetMaterial(material);
  text_->text.clear();
  image_->color.a = 0;
  line_->SetPositionCount(0);

  for (int i = 0; i < 4; ++i) Step();
  EXPECT_GT(At(frame_.ReadScreen(), kWidth / 2, kHeight / 2)[0], 200);
  feeder_camera->backgroundColor = {0, 1, 0, 1};
  EXPECT_TRUE(Step());
  EXPECT_TRUE(Step());
  EXPECT_FALSE(Step());
  const Picture settled = frame_.ReadScreen();
  const std::uint8_t* centre = At(settled, kWidth / 2, kHeight / 2);
  EXPECT_LT(centre[0], 50);
  EXPECT_GT(centre[1], 200);
}

}  // namespace
}  // namespace engine::render
