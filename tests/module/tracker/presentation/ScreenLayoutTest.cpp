// Where the presentation sits around the field on the screens the tracker is laid out for:
// the turf from end line to end line (the end zones, their logos and touchdown effects) and
// the sideline board stay in view, below the header band at the top of the screen, and the
// banner, the description line, the down sign and the head-shot cards cover none of them.

#include <string>
#include <vector>

#include "PresentationTestSupport.h"
#include "engine/app/Screen.h"
#include "engine/render/SceneCamera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiLayout.h"
#include "tests/module/tracker/controller/TrackerTestSupport.h"
#include "tests/support/ScreenGeometry.h"

namespace kiln::test {
namespace {

// The header band the panels take, in reference units of the canvas.
constexpr float kHeaderBand = 100;

class ScreenLayoutTest : public TrackerTest {
 protected:
  ~ScreenLayoutTest() override { engine::app::Screen::SetSize(width_, height_); }

  // A play on screen with every box in use and two head-shot cards.
  void PresentAPlay(GameController& gc) {
    auto* view = W().Find("GameView")->GetComponent<GameView>();
    ASSERT_NE(view, nullptr);
    view->PlayType->text = "TWO MINUTE WARNING";
    view->PlayDescription->text =
        "3-10-TEN 25 (2:00) (Shotgun) M.Mariota pass deep right to C.Davis for 31 yards.";
    view->Down->text = "3rd & 10";
    for (auto* text : {view->PlayType.get(), view->PlayDescription.get(), view->Down.get()}) {
      text->transform().parent()->gameObject()->SetActive(true);
    }
    gc.TeamPossesionTriCode = "TEN";
    MarlGamePlayTracker::Play play;
    for (const char* name : {"M.Mariota", "C.Davis"}) {
      play.PlayersinThePlay.PlayerCardXmls.push_back(
          {"", name, std::string(kDeadBase) + "a.png", "", "", "TEN"});
    }
    view->DisplayPlayerHeadShots(play);
  }

  const int width_ = engine::app::Screen::width();
  const int height_ = engine::app::Screen::height();
};

TEST_F(ScreenLayoutTest, PresentationLeavesTheFieldAndTheBoardInView) {
  for (auto [w, h] : {std::pair{1280, 720}, {1920, 1080}, {1024, 768}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    NewWorld();
    engine::app::Screen::SetSize(w, h);
    GameController& gc = Open();
    Step(2);  // the camera rig takes its place for the screen; the presentation starts
    PresentAPlay(gc);
    Step(1);

    std::vector<engine::ui::UiElement> elements;
    engine::ui::UiLayout::Build(W(), w, h, elements);
    auto* canvas = W().Find("PresentationCanvas")->GetComponent<engine::ui::Canvas>();
    const float band_bottom = h - kHeaderBand * engine::ui::UiLayout::CanvasScale(*canvas, w, h);

    const Quad turf = OnScreen(W().Find("Field/Turf"), 5, true);
    const Quad board = OnScreen(W().Find("Field/SidelineAdvertisement"), 0.5f, false);
    for (const Quad* q : {&turf, &board}) {
      for (engine::Vec2 p : *q) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, w);
        EXPECT_GE(p.y, 0);
        EXPECT_LT(p.y, band_bottom);
      }
    }

    std::vector<const engine::ui::UiElement*> boxes;
    engine::GameObject* cards =
        W().FindAnyByPath("PresentationCanvas/PlayerCards/PlayerCardLeftHome");
    for (const engine::ui::UiElement& e : elements) {
      const std::string& name = e.object->name;
      engine::Transform* parent = e.object->transform().parent();
      if (name == "Banner" || name == "DescriptionBar" || name == "DownSign" ||
          (parent && parent->gameObject() == cards)) {
        boxes.push_back(&e);
      }
    }
    ASSERT_EQ(boxes.size(), 5u);  // three boxes and two cards
    for (const engine::ui::UiElement* e : boxes) {
      SCOPED_TRACE(e->object->name);
      EXPECT_FALSE(Overlap(turf, *e));
      EXPECT_FALSE(Overlap(board, *e));
      EXPECT_LE(e->y + e->height, band_bottom);
    }
  }
}

// A shown banner or description line with nothing to say leaves no empty box on the field.
TEST_F(ScreenLayoutTest, BoxesWithoutTextAreNotDrawn) {
  Open();
  Step(2);
  auto* view = W().Find("GameView")->GetComponent<GameView>();
  for (engine::ui::Text* text : {view->PlayType.get(), view->PlayDescription.get()}) {
    engine::GameObject* box = text->transform().parent()->gameObject();
    SCOPED_TRACE(box->name);
    auto* image = box->GetComponent<engine::ui::Image>();
    box->SetActive(true);
    text->text.clear();
    Step(1);
    EXPECT_FALSE(image->enabled());
    text->text = "PASS INCOMPLETE";
    Step(1);
    EXPECT_TRUE(image->enabled());
    text->text.clear();
    Step(1);
    EXPECT_FALSE(image->enabled());
  }
}

}  // namespace
}  // namespace kiln::test
