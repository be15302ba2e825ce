#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/SnappingCarousel.h"
#include "engine/ui/UiPointer.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace engine::ui {
namespace {

class UiPointerTest : public UiWorld {
 protected:
  Button* MakeButton(const std::string& name, Vec2 pos, Vec2 size, int* clicks,
                     GameObject* parent = nullptr) {
    GameObject* go = Element(name, pos, size, parent);
    go->AddComponent<Image>();
    auto* b = go->AddComponent<Button>();
    b->onClickCallbacks.Add([clicks] { ++*clicks; });
    return b;
  }
  void Click(Vec2 p) {
    pointer.Move(p);
    pointer.Down(p);
    pointer.Up(p);
    pointer.Update(world, 1280, 720);
  }
  UiPointer pointer;
};

TEST_F(UiPointerTest, TheTopMostButtonTakesTheClick) {
  int below = 0, above = 0;
  MakeButton("Below", {100, 100}, {200, 200}, &below);
  MakeButton("Above", {150, 150}, {50, 50}, &above);
  Click({160, 160});
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  Click({110, 110});
  EXPECT_EQ(below, 1);
  Click({900, 600});  // nothing there
  EXPECT_EQ(above + below, 2);
}

TEST_F(UiPointerTest, GroupsDecideWhetherClicksGoThroughOrAreSwallowed) {
  int below = 0, covered = 0;
  MakeButton("Below", {100, 100}, {200, 200}, &below);
  // An invisible overlay that does not block input: clicks pass to the button below.
  GameObject* overlay = Element("Overlay", {0, 0}, {1280, 720});
  overlay->AddComponent<Image>();
  auto* group = overlay->AddComponent<CanvasGroup>();
  group->alpha = 0;
  group->blocksRaycasts = false;
  group->interactable = false;
  Click({150, 150});
  EXPECT_EQ(below, 1);

  // The same overlay blocking input catches every click, though nothing of it shows.
  group->blocksRaycasts = true;
  Click({150, 150});
  EXPECT_EQ(below, 1);

  // A button inside a group that blocks but is not interactable swallows its clicks.
  group->alpha = 1;
  MakeButton("Covered", {150, 150}, {50, 50}, &covered, overlay);
  Click({160, 160});
  EXPECT_EQ(covered, 0);
  EXPECT_EQ(below, 1);
  group->interactable = true;
  Click({160, 160});
  EXPECT_EQ(covered, 1);
}

TEST_F(UiPointerTest, PressedAndHighlightedStatesFollowThePointer) {
  int clicks = 0;
  Button* b = MakeButton("B", {100, 100}, {100, 100}, &clicks);
  pointer.Move({150, 150});
  pointer.Update(world, 1280, 720);
  EXPECT_EQ(b->state(), Button::State::kHighlighted);
  pointer.Down({150, 150});
  pointer.Update(world, 1280, 720);
  EXPECT_EQ(b->state(), Button::State::kPressed);
  // Released somewhere else: no click.
  pointer.Move({500, 500});
  pointer.Up({500, 500});
  pointer.Update(world, 1280, 720);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(b->state(), Button::State::kNormal);
  Click({150, 150});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->state(), Button::State::kHighlighted);  // hovered wins over selected
  pointer.Leave();
  pointer.Update(world, 1280, 720);
  EXPECT_EQ(b->state(), Button::State::kSelected);
  b->interactable = false;
  EXPECT_EQ(b->state(), Button::State::kDisabled);
}

class CarouselTest : public UiPointerTest {
 protected:
  void SetUp() override {
    UiPointerTest::SetUp();
    GameObject* view = Element("Carousel", {100, 100}, {300, 200});
    view->AddComponent<Image>();
    GameObject* content = Element("Content", {0, 0}, {0, 200}, view);
    for (int i = 0; i < 4; ++i) {
      Element(std::to_string(i), {0, 0}, {300, 200}, content)->AddComponent<Image>();
    }
    next = MakeButton("Next", {500, 100}, {50, 50}, &next_clicks);
    carousel = view->AddComponent<SnappingCarousel>();
    carousel->content = content->GetComponent<RectTransform>();
    carousel->startingPanel = 2;
    carousel->nextButton = next;
    carousel->MaskChange.Add([this](int i) { changes.push_back(i); });
    strip = content->GetComponent<RectTransform>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      world.Step(0.05);
      pointer.Update(world, 1280, 720);
    }
  }
  SnappingCarousel* carousel = nullptr;
  RectTransform* strip = nullptr;
  Button* next = nullptr;
  int next_clicks = 0;  // counted by the button for as long as the fixture lives
  std::vector<int> changes;
};

TEST_F(CarouselTest, AnnouncesEveryMoveAtItsStartAndEasesToThePanel) {
  Frames(1);
  EXPECT_EQ(changes, std::vector<int>{2});  // once at start, with the layout's panel
  EXPECT_FLOAT_EQ(strip->anchoredPosition.x, -600);
  carousel->GoToPanel(0);
  EXPECT_EQ(changes, (std::vector<int>{2, 0}));  // before the move has gone anywhere
  EXPECT_FLOAT_EQ(strip->anchoredPosition.x, -600);
  Frames(10);
  EXPECT_NEAR(strip->anchoredPosition.x, 0, 1e-3);
  Click({520, 120});  // the next control
  EXPECT_EQ(changes.back(), 1);
  carousel->GoToPanel(9);  // clamped to the last panel
  EXPECT_EQ(changes.back(), 3);
  carousel->GoToNextPanel();
  EXPECT_EQ(changes.back(), 3);
}

TEST_F(CarouselTest, ASwipeEndsOnTheNextPanelAndClicksNothing) {
  int clicks = 0;
  MakeButton("OnPanel", {150, 150}, {50, 50}, &clicks,
             strip->gameObject()->transform().GetChild(2)->gameObject());
  Frames(1);
  changes.clear();
  // A short swipe to the left (a fifth of a panel) still turns to the next panel.
  pointer.Down({300, 200});
  pointer.Move({280, 200});
  pointer.Move({240, 200});
  pointer.Update(world, 1280, 720);
  EXPECT_NEAR(strip->anchoredPosition.x, -660, 1e-3);  // the strip follows the pointer
  pointer.Up({240, 200});
  pointer.Update(world, 1280, 720);
  EXPECT_EQ(changes, std::vector<int>{3});
  EXPECT_EQ(clicks, 0);
  Frames(10);
  EXPECT_NEAR(strip->anchoredPosition.x, -900, 1e-3);
  // A tiny wobble is a click, not a swipe.
  changes.clear();
  carousel->GoToPanel(2);
  Frames(10);
  changes.clear();
  pointer.Down({260, 260});  // the button on panel 2
  pointer.Move({263, 260});
  pointer.Up({263, 260});
  pointer.Update(world, 1280, 720);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace engine::ui
