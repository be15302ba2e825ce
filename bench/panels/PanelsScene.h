#pragma once

// The shipped tracker scene in game with its controller not started, so that nothing but
// the benchmark feeds the panels; and an in-game box score to feed them with.

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "host/ModuleSetup.h"
#include "module/tracker/feeds/GameController.h"

namespace kiln::bench {

struct PanelsScene {
  PanelsScene() {
    engine::SetStderrLogging(false);
    kiln::host::RegisterAllTypes();
    world.LoadSceneFile(engine::Resources::ScenesRoot() / "tracker.json");
    controller = kiln::GameController::Instance();
    controller->SetEnabled(false);
    controller->HomeTeamColor = "E31837";
    controller->AwayTeamColor = "4B92DB";
    controller->gameState = kiln::GameController::INGAME;
    world.Step(1.0 / 60);
  }
  template <class T>
  T* Find(const std::string& path) {
    return world.FindAnyByPath(path)->GetComponent<T>();
  }
  engine::World world;
  kiln::GameController* controller = nullptr;
};

inline std::shared_ptr<MarlBoxScore::BoxScore> InGameBox() {
  auto box = std::make_shared<MarlBoxScore::BoxScore>();
  box->GameState = "INPROGRESS";
  box->Clock = "04:15";
  box->Quarter = "2nd";
  box->DownDistance = "2nd & 5";
  box->Down = "2nd & 5,NE 24";
  box->Venue = "U.S. Bank Stadium";
  box->Home = {"NE", "NE", "Patriots", "New England Patriots", "13-3", "2", "6"};
  box->Away = {"PHI", "PHI", "Eagles", "Philadelphia Eagles", "13-3", "3", "15"};
  return box;
}

}  // namespace kiln::bench
