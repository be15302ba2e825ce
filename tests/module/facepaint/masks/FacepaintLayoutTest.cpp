// The face-paint screen laid out on the portrait shapes it is built for: every panel of the
// built-in mask carousel lies whole on the screen, the chosen one in the middle.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiLayout.h"
#include "tests/module/facepaint/masks/PaintTestSupport.h"

namespace kiln::test {
namespace {

constexpr char kContent[] = "Canvas/Carousel/Viewport/Content";

class FacepaintLayoutTest : public PaintSceneTest {
 protected:
  ~FacepaintLayoutTest() override { engine::app::Screen::SetSize(width_, height_); }
  const int width_ = engine::app::Screen::width();
  const int height_ = engine::app::Screen::height();
};

TEST_F(FacepaintLayoutTest, EveryCarouselPanelIsWholeOnTheScreen) {
  // 9:16, 9:19.5 and a 3:4 tablet.
  for (auto [w, h] : {std::pair{720, 1280}, {1080, 2340}, {1536, 2048}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    engine::app::Screen::SetSize(w, h);
    world.LoadSceneFile(engine::Resources::ScenesRoot() / "facepaint.json");
    Step(2);
    std::vector<engine::ui::UiElement> elements;
    engine::ui::UiLayout::Build(world, w, h, elements);
    int panels = 0;
    for (const engine::ui::UiElement& e : elements) {
      engine::Transform* parent = e.object->transform().parent();
      if (!parent || parent->gameObject() != world.FindAnyByPath(kContent)) continue;
      ++panels;
      SCOPED_TRACE("panel " + e.object->name);
      EXPECT_GE(e.x, 0);
      EXPECT_LE(e.x + e.width, w);
      if (e.object->name == "2") {
        EXPECT_NEAR(e.x + e.width / 2, w / 2.0f, 1);
      }
    }
    EXPECT_EQ(panels, 5);
  }
}

}  // namespace
}  // namespace kiln::test
