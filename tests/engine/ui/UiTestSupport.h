/*
 * Gives UI tests a fresh world with a full-screen canvas and a helper that hangs fixed-size
 * elements under it.
 */
#pragma once

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// A world with one 1280x720 canvas; elements are placed by their lower-left corner.
class UiWorld : public ::testing::Test {
 protected:
  // A fixture that overrides this must call it before Element, because canvas is null until then.
  void SetUp() override {
    SetStderrLogging(false);
    canvas = world.CreateGameObject("Canvas");
    auto* rt = canvas->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    canvas->AddComponent<Canvas>();
  }

  GameObject* Element(const std::string& name, Vec2 pos, Vec2 size, GameObject* parent = nullptr) {
    GameObject* go = world.CreateGameObject(name, &(parent ? parent : canvas)->transform());
    auto* rt = go->AddComponent<RectTransform>();
    // With both anchors on the parent's lower-left corner, sizeDelta is the plain size and does
    // not depend on the parent.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return go;
  }

  World world;
  GameObject* canvas = nullptr;
};

}  // namespace engine::ui
