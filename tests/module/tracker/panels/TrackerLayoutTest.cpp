// The tracker's screens laid out at every phone shape it is built for, with the statistics
// panel closed and open, before, during and after the game: nothing is drawn over the
// header's texts, the banner, the pre-game screen or the final, and nothing covers the
// turf or the sideline board; then the same seen in the pixels of frames drawn off-screen.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/core/Picture.h"
#include "engine/render/FrameRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"
#include "module/tracker/field/GameView.h"
#include "module/tracker/panels/LoadingPanel.h"
#include "tests/module/tracker/panels/PanelsTestSupport.h"
#include "tests/support/ScreenGeometry.h"
#include "tests/support/TestOutput.h"

namespace kiln::test {
namespace {

struct Size {
  int width, height;
};
// 16:9, 19.5:9, 20:9 and 4:3.
constexpr Size kSizes[] = {{1280, 720}, {1920, 1080}, {2340, 1080}, {2400, 1080}, {1024, 768}};

enum class Phase { kPreGame, kInGame, kPostGame };
const char* Name(Phase p) {
  return p == Phase::kPreGame ? "pre-game" : p == Phase::kInGame ? "in game" : "post-game";
}

// Half a pixel in from each edge: boxes that only share an edge cover nothing.
Quad Inset(Quad q) {
  q[0] = {q[0].x + 0.5f, q[0].y + 0.5f};
  q[1] = {q[1].x - 0.5f, q[1].y + 0.5f};
  q[2] = {q[2].x - 0.5f, q[2].y - 0.5f};
  q[3] = {q[3].x + 0.5f, q[3].y - 0.5f};
  return q;
}

bool Below(const engine::GameObject* go, const engine::GameObject* root) {
  for (const engine::Transform* t = &go->transform(); t; t = t->parent()) {
    if (t->gameObject() == root) return true;
  }
  return false;
}

// Whether the element puts anything on the screen: a text with something to say, or a
// picture that is not fully transparent.
bool Draws(const engine::ui::UiElement& e) {
  if (e.alpha <= 0.01f || e.width <= 0 || e.height <= 0) return false;
  if (auto* text = e.object->GetComponent<engine::ui::Text>()) {
    if (text->enabled() && !text->text.empty()) return true;
  }
  if (auto* image = e.object->GetComponent<engine::ui::Image>()) {
    if (image->enabled() && image->color.a > 0.01f) return true;
  }
  if (auto* raw = e.object->GetComponent<engine::ui::RawImage>()) {
    if (raw->enabled()) return true;
  }
  return false;
}

class TrackerLayoutTest : public PanelsTest {
 protected:
  ~TrackerLayoutTest() override { engine::app::Screen::SetSize(width_, height_); }

  // The tracker at `size` once the feed's first box score of `phase` has gone through, with
  // a play on the field and its banner in game; the panel opened first when `open`. An open
  // panel meets the final while it is open. In simulation the navigation buttons show.
  void Show(Size size, Phase phase, bool open, bool simulation = false) {
    NewWorld();
    engine::app::Screen::SetSize(size.width, size.height);
    server.Set(BoxPath(), BoxXml(phase == Phase::kPreGame ? "PREGAME" : "INPROGRESS"));
    Switches switches;
    switches.sim = simulation ? 1 : 0;
    Load(switches);
    ASSERT_TRUE(StepUntil([this] { return boxes > 0; }));
    StepSeconds(0.5);  // the loading screen fades
    if (phase != Phase::kPreGame) {
      // The header takes the quarter of the first play shown, with the next box score.
      ASSERT_TRUE(StepUntil([this] { return !Text(header->QuarterText).empty(); }, 1200));
      auto* view = W().Find("GameView")->GetComponent<GameView>();
      view->PlayType->text = "TWO MINUTE WARNING";
      view->PlayType->transform().parent()->gameObject()->SetActive(true);
    }
    if (open) Open();
    if (phase == Phase::kPostGame) {
      server.Set(BoxPath(), BoxXml("FINAL"));
      ASSERT_TRUE(
          StepUntil([this] { return controller->gameState == GameController::POSTGAME; }, 900));
      StepSeconds(0.7);
    }
    Step(2);
    engine::ui::UiLayout::Build(W(), size.width, size.height, elements);
  }

  // Opens the statistics and waits for their box score.
  void Open() {
    side->ClickStatsButton();
    StepSeconds(0.6);
    ASSERT_TRUE(StepUntil([this] { return !Text(side->HomeTriCodeText).empty(); }));
    Step(2);
  }

  // The texts that must stay in sight in `phase`.
  std::vector<std::string> Guarded(Phase phase) {
    switch (phase) {
      case Phase::kPreGame:
        return {"PanelsCanvas/PreGameScreen"};
      case Phase::kInGame:
        return {"PanelsCanvas/Header", "PresentationCanvas/Banner",
                "PresentationCanvas/DescriptionBar", "PresentationCanvas/DownSign"};
      case Phase::kPostGame:
        return {"PanelsCanvas/PostGameScreen"};
    }
    return {};
  }

  // "A over B" for every element drawn after a guarded text and over part of it.
  std::vector<std::string> Covered(Phase phase) {
    std::vector<std::string> found;
    int guarded = 0;
    for (const std::string& path : Guarded(phase)) {
      engine::GameObject* root = W().FindAnyByPath(path);
      EXPECT_NE(root, nullptr) << path;
      for (std::size_t i = 0; i < elements.size(); ++i) {
        const engine::ui::UiElement& text = elements[i];
        auto* t = text.object->GetComponent<engine::ui::Text>();
        if (!t || t->text.empty() || text.alpha <= 0.01f || !Below(text.object, root)) continue;
        ++guarded;
        for (std::size_t j = i + 1; j < elements.size(); ++j) {
          const engine::ui::UiElement& over = elements[j];
          if (!Draws(over) || Below(over.object, text.object)) continue;
          if (Overlap(Inset(QuadOf(text)), over)) {
            found.push_back(over.object->name + " over " + text.object->name + " \"" + t->text +
                            "\"");
          }
        }
      }
    }
    EXPECT_GT(guarded, 3) << "too few texts to guard in " << Name(phase);
    return found;
  }

  // Every element drawn over the turf or the sideline board, which the camera shows inside
  // the screen and below the header.
  std::vector<std::string> OverTheField(Size size) {
    std::vector<std::string> found;
    const Quad turf = OnScreen(W().Find("Field/Turf"), 5, true);
    const Quad board = OnScreen(W().Find("Field/SidelineAdvertisement"), 0.5f, false);
    const engine::ui::UiElement* header = nullptr;
    for (const engine::ui::UiElement& e : elements) {
      if (e.object == W().FindAnyByPath("PanelsCanvas/Header")) header = &e;
    }
    EXPECT_NE(header, nullptr);
    for (const Quad* q : {&turf, &board}) {
      for (engine::Vec2 p : *q) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, size.width);
        EXPECT_GE(p.y, 0);
        if (header) {
          EXPECT_LE(p.y, header->y);
        }
      }
    }
    for (const engine::ui::UiElement& e : elements) {
      if (!Draws(e) || (header && Below(e.object, header->object))) continue;
      if (Overlap(turf, e)) found.push_back(e.object->name + " over the turf");
      if (Overlap(board, e)) found.push_back(e.object->name + " over the board");
    }
    return found;
  }

  std::vector<engine::ui::UiElement> elements;
  const int width_ = engine::app::Screen::width();
  const int height_ = engine::app::Screen::height();
};

TEST_F(TrackerLayoutTest, NothingCoversTheTextsOrTheFieldAtAnyShape) {
  for (Size size : kSizes) {
    for (Phase phase : {Phase::kPreGame, Phase::kInGame, Phase::kPostGame}) {
      for (bool open : {false, true}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                     Name(phase) + (open ? ", statistics open" : ""));
        Show(size, phase, open);
        if (HasFatalFailure()) return;
        EXPECT_EQ(Covered(phase), std::vector<std::string>{});
        if (phase == Phase::kInGame) {
          EXPECT_EQ(OverTheField(size), std::vector<std::string>{});
        }
        if (phase == Phase::kPostGame) {
          // The final closes the panel it covers.
          EXPECT_GT(side->StatsPanel->GetComponent<engine::ui::RectTransform>()->anchoredPosition.x,
                    0);
        }
      }
    }
  }
}

TEST_F(TrackerLayoutTest, SimulationsButtonsCoverNeitherTheTextsNorTheField) {
  for (Size size : kSizes) {
    for (bool open : {false, true}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                   (open ? ", statistics open" : ""));
      Show(size, Phase::kInGame, open, /*simulation=*/true);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(Shown("Canvas/SimulationControls/NextDriveButton"));
      EXPECT_EQ(Covered(Phase::kInGame), std::vector<std::string>{});
      EXPECT_EQ(OverTheField(size), std::vector<std::string>{});
    }
  }
}

// The same at 19.5:9 in drawn pixels. The frames are left next to the test binary.
class TrackerPictureTest : public TrackerLayoutTest {
 protected:
  static constexpr Size kPhone{2340, 1080};

  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    frame_ = std::make_unique<engine::render::FrameRenderer>();
    if (!frame_->Open(engine::render::DisplayOptions::Offscreen(kPhone.width, kPhone.height)))
      frame_.reset();
  }
  static void TearDownTestSuite() { frame_.reset(); }
  void SetUp() override {
    if (!frame_) GTEST_SKIP() << "no off-screen GL context";
  }

  engine::Picture Draw(const std::string& file) {
    frame_->Invalidate();
    frame_->Render(W());
    frame_->Present();
    EXPECT_TRUE(frame_->Screenshot(TestOutputFolder(PANELS_TEST_OUTPUT) + "/" + file));
    return frame_->ReadScreen();
  }
  // Pixels of `e` that differ between two frames.
  static int Differing(const engine::Picture& a, const engine::Picture& b,
                       const engine::ui::UiElement& e) {
    int n = 0;
    for (int y = static_cast<int>(e.y); y < static_cast<int>(e.y + e.height); ++y) {
      for (int x = static_cast<int>(e.x); x < static_cast<int>(e.x + e.width); ++x) {
        if (x < 0 || y < 0 || x >= a.width || y >= a.height) continue;
        const std::uint8_t *p = a.Pixel(x, y), *q = b.Pixel(x, y);
        n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
      }
    }
    return n;
  }
  const engine::ui::UiElement& Element(const std::string& path) {
    engine::GameObject* go = W().FindAnyByPath(path);
    for (const engine::ui::UiElement& e : elements) {
      if (e.object == go) return e;
    }
    ADD_FAILURE() << path << " is not laid out";
    return elements.front();
  }

  static inline std::unique_ptr<engine::render::FrameRenderer> frame_;
};

TEST_F(TrackerPictureTest, OpeningTheStatisticsChangesNoHeaderPixelAndKeepsTheTurfInSight) {
  Show(kPhone, Phase::kInGame, false);
  ASSERT_FALSE(HasFatalFailure());
  const engine::Picture closed = Draw("tracker_2340x1080_in_game.png");
  Open();
  engine::ui::UiLayout::Build(W(), kPhone.width, kPhone.height, elements);
  const engine::Picture open = Draw("tracker_2340x1080_in_game_statistics.png");
  for (const char* text :
       {"Clock/TimeText", "Clock/QuarterText", "Clock/DownAndYardText", "HomeScoreText",
        "AwayScoreText", "HomeFullNameText", "AwayFullNameText", "HomeRecordText",
        "VenueData/TimeAndDownText", "VenueData/VenueText", "HomeTimeOut", "AwayTimeOut"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Differing(closed, open, Element(std::string("PanelsCanvas/Header/") + text)), 0);
  }
  // Both ends of the play area, its near side and the corners of the home end zone show
  // turf (between the painted lines), not the panel.
  for (engine::Vec3 spot : {engine::Vec3{78.4f, -2.06f, 10}, engine::Vec3{-78.4f, -2.06f, 10},
                            engine::Vec3{4, -2.06f, -40}, engine::Vec3{95, -2.06f, 40},
                            engine::Vec3{95, -2.06f, -40}}) {
    engine::Vec3 s = engine::render::SceneCamera::main()->WorldToScreenPoint(spot);
    const std::uint8_t* px = open.Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    EXPECT_GT(px[1], px[0] + 20) << "at field x " << spot.x << ", z " << spot.z;
    EXPECT_GT(px[1], px[2] + 20) << "at field x " << spot.x << ", z " << spot.z;
  }
}

TEST_F(TrackerPictureTest, TheFinalLooksTheSameWhetherTheStatisticsWereOpenOrNot) {
  Show(kPhone, Phase::kPostGame, false);
  ASSERT_FALSE(HasFatalFailure());
  const engine::Picture plain = Draw("tracker_2340x1080_post_game.png");
  Show(kPhone, Phase::kPostGame, true);
  ASSERT_FALSE(HasFatalFailure());
  const engine::Picture after_open = Draw("tracker_2340x1080_post_game_after_statistics.png");
  EXPECT_EQ(Differing(plain, after_open, Element("PanelsCanvas/PostGameScreen")), 0);

  Show(kPhone, Phase::kPreGame, true);
  ASSERT_FALSE(HasFatalFailure());
  Draw("tracker_2340x1080_pre_game_statistics.png");
}

}  // namespace
}  // namespace kiln::test
