/*
 * Checks how a tree of UI objects is flattened into a list of screen rectangles. Each layout test
 * builds objects under the fixture's canvas, runs UiLayout::Build for a screen size and reads the
 * resulting elements. The list is a snapshot, so after a change to a transform or group the tests
 * build again before looking. Position, scale, opacity and input flags are expected to accumulate
 * from parent to child.
 */
#include <cmath>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiLayout.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace engine::ui {
namespace {

// With match 0 the width ratio decides and with match 1 the height ratio does. On a 1080x1920
// screen these are 0.84375 and 2.6667; halfway in log space is their geometric mean, sqrt(2.25) =
// 1.5, where a plain average would give about 1.76.
TEST(CanvasScaleTest, BlendsWidthAndHeightRatiosInLogSpace) {
  Canvas c;
  c.referenceResolution = {1280, 720};
  struct Case {
    float match;
    int w, h;
    float want;
  } cases[] = {{0.5f, 1280, 720, 1},
               {0.5f, 2560, 1440, 2},
               {0.0f, 1080, 1920, 0.84375f},
               {1.0f, 1080, 1920, 1920.0f / 720},
               {0.5f, 1080, 1920, 1.5f}};
  for (const Case& k : cases) {
    c.matchWidthOrHeight = k.match;
    EXPECT_NEAR(UiLayout::CanvasScale(c, k.w, k.h), k.want, 1e-4) << k.w << "x" << k.h;
  }
}

class UiLayoutTest : public UiWorld {};

TEST_F(UiLayoutTest, RectanglesFollowAnchorsPivotsScalesAndTheCanvasScale) {
  GameObject* panel = Element("Panel", {100, 50}, {400, 200});
  // Stretched over the right half of the panel, 10 units in from each side.
  GameObject* child = world.CreateGameObject("Child", &panel->transform());
  auto* rt = child->AddComponent<RectTransform>();
  rt->anchorMin = {0.5f, 0};
  rt->anchorMax = {1, 1};
  // With stretched anchors sizeDelta is added to the anchored span: 200 - 20 = 180 on both axes.
  rt->sizeDelta = {-20, -20};
  // Returns a copy, so the result stays valid when the list is rebuilt. A missing object is
  // recorded as a failure and yields a blank element, which lets the test run on.
  auto find = [](const std::vector<UiElement>& es, GameObject* go) {
    for (const auto& e : es) {
      if (e.object == go) return e;
    }
    ADD_FAILURE() << "no element for " << go->name;
    return UiElement{};
  };

  auto es = UiLayout::Build(world, 1280, 720);
  UiElement c = find(es, child);
  EXPECT_FLOAT_EQ(c.x, 100 + 200 + 10);
  EXPECT_FLOAT_EQ(c.y, 50 + 10);
  EXPECT_FLOAT_EQ(c.width, 180);
  EXPECT_FLOAT_EQ(c.height, 180);
  EXPECT_EQ(c.depth, 2);

  // Twice the screen: everything doubles.
  es = UiLayout::Build(world, 2560, 1440);
  c = find(es, child);
  EXPECT_FLOAT_EQ(c.x, 620);
  EXPECT_FLOAT_EQ(c.width, 360);

  // Scaling the panel by 0.5 about its pivot (its lower-left corner) halves the child's
  // place and size inside it.
  panel->transform().localScale = {0.5f, 0.5f, 1};
  es = UiLayout::Build(world, 1280, 720);
  c = find(es, child);
  // Inside the panel the child starts at 200 + 10 = 210 units, which the scale turns into 105.
  EXPECT_FLOAT_EQ(c.x, 100 + 105);
  EXPECT_FLOAT_EQ(c.width, 90);
  EXPECT_FLOAT_EQ(c.scale_x, 0.5f);
}

TEST_F(UiLayoutTest, DrawOrderIsHierarchyOrderAndHiddenObjectsAreLeftOut) {
  GameObject* a = Element("A", {0, 0}, {10, 10});
  GameObject* a1 = Element("A1", {0, 0}, {10, 10}, a);
  GameObject* b = Element("B", {0, 0}, {10, 10});
  GameObject* hidden = Element("Hidden", {0, 0}, {10, 10});
  Element("UnderHidden", {0, 0}, {10, 10}, hidden);
  hidden->SetActive(false);
  // A second canvas with a lower sorting order draws first.
  GameObject* back = world.CreateGameObject("Back");
  back->AddComponent<Canvas>()->sortingOrder = -1;

  auto es = UiLayout::Build(world, 1280, 720);
  std::vector<GameObject*> order;
  for (const auto& e : es) order.push_back(e.object);
  // Within a canvas a parent comes before its children, and a whole subtree before the next
  // sibling. An inactive object takes its subtree with it.
  EXPECT_EQ(order, (std::vector<GameObject*>{back, canvas, a, a1, b}));
}

TEST_F(UiLayoutTest, GroupsMultiplyOpacityAndSwitchOffInputForEverythingBelow) {
  GameObject* outer = Element("Outer", {0, 0}, {10, 10});
  auto* g1 = outer->AddComponent<CanvasGroup>();
  g1->alpha = 0.5f;
  GameObject* inner = Element("Inner", {0, 0}, {10, 10}, outer);
  auto* g2 = inner->AddComponent<CanvasGroup>();
  g2->alpha = 0.5f;
  g2->blocksRaycasts = false;
  g2->interactable = false;
  GameObject* leaf = Element("Leaf", {0, 0}, {10, 10}, inner);
  auto es = UiLayout::Build(world, 1280, 720);
  // Leaf is the deepest object on the last branch, so it ends the list.
  const UiElement& e = es.back();
  ASSERT_EQ(e.object, leaf);
  EXPECT_FLOAT_EQ(e.alpha, 0.25f);
  EXPECT_FALSE(e.interactable);
  EXPECT_FALSE(e.blocks_raycasts);
  // A disabled group counts for nothing.
  g2->SetEnabled(false);
  es = UiLayout::Build(world, 1280, 720);
  // Only the outer group's 0.5 is left, and its untouched input flag lets raycasts be blocked
  // again.
  EXPECT_FLOAT_EQ(es.back().alpha, 0.5f);
  EXPECT_TRUE(es.back().blocks_raycasts);
}

}  // namespace
}  // namespace engine::ui
