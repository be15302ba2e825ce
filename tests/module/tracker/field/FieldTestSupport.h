/*
 * Provides the fixture that the field tests derive from. It owns a log capture and a world, and
 * Run steps that world frame by frame, so an animation's state after a given number of frames can
 * be worked out exactly. The object pointers stay null until a derived fixture calls BuildRig or
 * fills them from a loaded scene. After that a test places points, lets the play line draw, and
 * reads the result through Chart and Renderer.
 */
#pragma once

// A world with the field's types and a small play-line rig built in code: the play-line
// root with its points, two touchdown effects and the two yard lines.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "module/tracker/field/FieldTypes.h"
#include "module/tracker/field/PlayLine.h"
#include "module/tracker/field/PointA.h"
#include "module/tracker/field/YardLine.h"

namespace kiln::test {

inline void ExpectNear(engine::Vec3 a, engine::Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class FieldTest : public ::testing::Test {
 protected:
  FieldTest() {
    engine::SetStderrLogging(false);
    RegisterFieldTypes();
  }

  // A single frame with a large dt jumps the clock: Run(1, 0.35) is one step of 0.35 s, and a dt
  // of 0 gives a frame in which no time passes.
  void Run(int frames, double dt = 1.0 / 60) {
    for (int i = 0; i < frames; ++i) world.Step(dt);
  }

  engine::GameObject* MakeMesh(const std::string& name, engine::Transform* parent,
                               const std::string& shader = "Unlit/Color") {
    engine::GameObject* go = world.CreateGameObject(name, parent);
    go->AddComponent<engine::render::MeshFilter>()->meshName = "Disc";
    go->AddComponent<engine::render::MeshRenderer>()->SetMaterial(
        engine::render::MaterialAsset::Create(shader));
    return go;
  }

  YardLine* MakeYardLine(const std::string& tag) {
    engine::GameObject* go = world.CreateGameObject(tag);
    go->tag = tag;
    auto* yard_line = go->AddComponent<YardLine>();
    engine::GameObject* line = world.CreateGameObject("LineObject", &go->transform());
    // The bar starts with no length; growing and shrinking a yard line changes this z scale.
    line->transform().localScale = {1, 1, 0};
    yard_line->LineObject = line;
    return yard_line;
  }

  // Builds the rig; the play points sit under a permanent child of the root, as in the
  // field layout.
  void BuildRig() {
    engine::GameObject* root_go = world.CreateGameObject("PlayLineRoot");
    root = &root_go->transform();
    play_line = root_go->AddComponent<PlayLine>();
    engine::GameObject* points = world.CreateGameObject("PlayPoints", root);
    // Chart skips this tag, and the play line's clearing spares objects that carry it.
    points->tag = "DontDelete";
    a = world.CreateGameObject("PlayPointA", &points->transform());
    point_a = MakeMesh("Center", &a->transform())->AddComponent<PointA>();
    point_a->PointCenter = point_a->GetComponent<engine::render::MeshRenderer>();
    b = world.CreateGameObject("PlayPointB", &points->transform());
    c = MakeMesh("PlayPointC", &points->transform());
    last_b = world.CreateGameObject("lastPlayPointB", &points->transform());
    // The touchdown effects stand outside the play-line root, so they do not count as part of the
    // chart.
    td_left = MakeMesh("TouchDownLeft", nullptr);
    td_right = MakeMesh("TouchDownRight", nullptr);
    play_line->PlayPointA = a;
    play_line->PlayPointB = b;
    play_line->PlayPointC = c;
    play_line->lastPlayPointB = last_b;
    play_line->TouchDownLeft = td_left;
    play_line->TouchDownRight = td_right;
    play_line->LineMaterial = engine::render::MaterialAsset::Create("Unlit/Color");
    play_line->DottedLineMaterial = engine::render::MaterialAsset::Create("Kiln/DottedLine");
    play_line->PenaltyLineMaterial = engine::render::MaterialAsset::Create("Unlit/Color");
    down_line = MakeYardLine("DownLine");
    scrimmage_line = MakeYardLine("ScrimmageLine");
  }

  // Points lie at height -2, which the expected arc heights are worked out from. Activating
  // matters because a reset leaves the points hidden.
  void Place(engine::GameObject* point, float x, float z = 0) {
    point->transform().localPosition = {x, -2, z};
    point->SetActive(true);
  }

  // Direct children of the play-line root other than the permanent ones.
  std::vector<engine::GameObject*> Chart() const {
    std::vector<engine::GameObject*> out;
    for (engine::Transform* t : root->children()) {
      engine::GameObject* go = t->gameObject();
      // An object already marked for destruction can still hang under the root until a later
      // frame, so it is left out.
      if (go->tag != "DontDelete" && !go->destroying()) out.push_back(go);
    }
    return out;
  }

  static engine::render::LineRenderer* Renderer(const engine::Ref<engine::GameObject>& ref) {
    engine::GameObject* go = ref.get();
    // Null means either an empty reference or an object without a LineRenderer.
    return go ? go->GetComponent<engine::render::LineRenderer>() : nullptr;
  }

  // Declared before the world, so it is destroyed after it and still exists while the world is
  // torn down.
  engine::LogCapture log;
  engine::World world;
  engine::Transform* root = nullptr;
  PlayLine* play_line = nullptr;
  PointA* point_a = nullptr;
  engine::GameObject *a = nullptr, *b = nullptr, *c = nullptr, *last_b = nullptr;
  engine::GameObject *td_left = nullptr, *td_right = nullptr;
  YardLine* down_line = nullptr;
  YardLine* scrimmage_line = nullptr;
};

}  // namespace kiln::test
