// Which cameras of a world must leave their whole depth behind: the renderer brings the
// static layer's depth back only under moving items unless a later camera reads it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/SceneCamera.h"
#include "engine/render/WorldRenderer.h"
#include "tests/engine/render/GlFixture.h"

namespace engine::render {
namespace {

using Clear = SceneCamera::ClearFlags;

class WorldRendererTest : public GlFixture {};

struct View {
  Clear clear;
  bool own_target;  // draws into a target of its own instead of the screen
};

// The cameras' `depth_read_later`, in drawing order, as the world pass described them.
std::vector<bool> DepthReadLater(const std::vector<View>& views, Renderer& renderer) {
  World world;
  for (std::size_t i = 0; i < views.size(); ++i) {
    auto* camera = world.CreateGameObject("Camera")->AddComponent<SceneCamera>();
    camera->depth = static_cast<float>(i);
    camera->clearFlags = views[i].clear;
    if (views[i].own_target) camera->targetTexture = std::make_shared<RenderTarget>(16, 16);
  }
  DrawList list;
  renderer.Hold(&list);
  WorldRenderer().Render(world, renderer);
  renderer.Hold(nullptr);
  std::vector<bool> read_later;
  for (const DrawCommand& command : list.commands()) {
    if (const auto* call = std::get_if<CameraCall>(&command.call))
      read_later.push_back(call->depth_read_later);
  }
  return read_later;
}

TEST_F(WorldRendererTest, ACameraKeepsItsDepthWholeOnlyWhenALaterOneOnItsTargetReadsIt) {
  const struct {
    const char* what;
    std::vector<View> views;
    std::vector<bool> read_later;
  } cases[] = {
      {"one camera", {{Clear::kSolidColor, false}}, {false}},
      {"a later camera that keeps the depth",
       {{Clear::kSolidColor, false}, {Clear::kNothing, false}},
       {true, false}},
      {"a later camera that clears the depth",
       {{Clear::kSolidColor, false}, {Clear::kDepth, false}},
       {false, false}},
      {"a later camera that clears everything",
       {{Clear::kSolidColor, false}, {Clear::kSolidColor, false}},
       {false, false}},
      {"a later camera keeping the depth of another target",
       {{Clear::kSolidColor, false}, {Clear::kNothing, true}},
       {false, false}},
      // The first is kept whole too: more than needed, never less.
      {"a reader after a camera that clears in between",
       {{Clear::kSolidColor, false}, {Clear::kSolidColor, false}, {Clear::kNothing, false}},
       {true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DepthReadLater(c.views, *renderer_), c.read_later);
  }
}

}  // namespace
}  // namespace engine::render
