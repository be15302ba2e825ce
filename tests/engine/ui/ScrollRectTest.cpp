// A list of rows stacked top-down inside a scroll view: where the rows go, the range the
// list moves in, what shows and what a press hits, and dragging.

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiPointer.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace engine::ui {
namespace {

class ScrollRectTest : public UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    // A 300 high viewport at (100, 100); the content hangs from its top.
    viewport = Element("Viewport", {100, 100}, {400, 300});
    viewport->AddComponent<Image>();
    scroll = viewport->AddComponent<ScrollRect>();
    GameObject* list = world.CreateGameObject("Content", &viewport->transform());
    content = list->AddComponent<RectTransform>();
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, 0};
    group = list->AddComponent<VerticalLayoutGroup>();
    group->paddingTop = 10;
    group->paddingLeft = 20;
    group->spacing = 5;
    scroll->content = content;
  }
  // Rows of 50 with a button each.
  void AddRows(int n) {
    for (int i = 0; i < n; ++i) {
      GameObject* row = Element("Row" + std::to_string(i), {0, 0}, {0, 50}, content->gameObject());
      row->AddComponent<Image>();
      row->AddComponent<Button>()->onClickCallbacks.Add([this, i] { clicked = i; });
    }
  }
  const UiElement* Find(const std::vector<UiElement>& elements, const std::string& name) {
    for (const auto& e : elements) {
      if (e.object->name == name) return &e;
    }
    return nullptr;
  }

  GameObject* viewport = nullptr;
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  VerticalLayoutGroup* group = nullptr;
  int clicked = -1;
};

TEST_F(ScrollRectTest, RowsStackFromTheTopAndTheListStaysInRange) {
  AddRows(8);  // 10 + 8 * 50 + 7 * 5 = 445 high: 145 do not fit
  auto elements = UiLayout::Build(world, 1280, 720);
  EXPECT_FLOAT_EQ(content->sizeDelta.y, 445);
  const UiElement* first = Find(elements, "Row0");
  const UiElement* second = Find(elements, "Row1");
  ASSERT_TRUE(first && second);
  EXPECT_FLOAT_EQ(first->x, 120);  // the left padding
  EXPECT_FLOAT_EQ(first->width, 380);
  EXPECT_FLOAT_EQ(first->y + first->height, 390);  // the top padding below the viewport's top
  EXPECT_FLOAT_EQ(second->y + second->height, first->y - 5);

  // Beyond either end the list shows that end.
  for (auto [set, shown] : {std::pair{-611.0f, 0.0f}, {60.0f, 60.0f}, {1000.0f, 145.0f}}) {
    content->anchoredPosition.y = set;
    UiLayout::Build(world, 1280, 720);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, shown) << set;
  }
  // A list that fits does not move.
  for (int i = 7; i >= 3; --i)
    world.DestroyImmediate(content->transform().GetChild(i)->gameObject());
  content->anchoredPosition.y = 30;
  UiLayout::Build(world, 1280, 720);
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0);
}

TEST_F(ScrollRectTest, OnlyTheViewportsPartShowsAndIsHitAndADragMovesTheList) {
  AddRows(8);
  UiPointer pointer;
  auto click = [&](Vec2 p) {
    clicked = -1;
    pointer.Move(p);
    pointer.Down(p);
    pointer.Up(p);
    pointer.Update(world, 1280, 720);
    return clicked;
  };
  auto elements = UiLayout::Build(world, 1280, 720);
  const UiElement* last = Find(elements, "Row7");
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->clipped);
  EXPECT_LT(last->y, 100);  // partly below the viewport
  EXPECT_FALSE(last->Contains(300, last->y + 1));
  EXPECT_EQ(click({300, 360}), 0);
  // Below the viewport the row that hangs out there is not hit.
  EXPECT_EQ(click({300, 60}), -1);

  // Dragging up by 100 screen pixels moves the list up by 100.
  pointer.Move({300, 200});
  pointer.Down({300, 200});
  pointer.Move({300, 250});
  pointer.Move({300, 300});
  pointer.Up({300, 300});
  pointer.Update(world, 1280, 720);
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 100);
  EXPECT_EQ(clicked, -1);  // a drag is no click
  EXPECT_EQ(click({300, 360}), 2);
}

}  // namespace
}  // namespace engine::ui
