#pragma once

// The tracker scene with its header and panels. A test either drives a panel itself with
// box scores it makes (the controller not started), or lets the controller run against the
// small in-process service.

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "module/tracker/panels/PostGameState.h"
#include "module/tracker/panels/PreGameState.h"
#include "module/tracker/panels/SideStatPanel.h"
#include "module/tracker/panels/TopGameInfoPanel.h"
#include "tests/module/tracker/controller/TrackerTestSupport.h"

namespace kiln::test {

inline constexpr char kHelmets[] = "/store/lgx/shared/lgx_zt/Kiln/GameTracker/Helmets/";

class PanelsTest : public TrackerTest {
 protected:
  // The scene, with the controller not yet started.
  GameController& Load(const Switches& s = Switches()) {
    GameController& c = Open(s);
    controller = &c;
    header = Component<TopGameInfoPanel>("PanelsCanvas/Header");
    pre = Component<PreGameState>("PanelsCanvas/PreGameScreen");
    post = Component<PostGameState>("PanelsCanvas/PostGameScreen");
    side = Component<SideStatPanel>("PanelsCanvas/StatsArea");
    return c;
  }
  template <class T>
  T* Component(const std::string& path) {
    engine::GameObject* go = W().FindAnyByPath(path);
    EXPECT_NE(go, nullptr) << path;
    return go ? go->GetComponent<T>() : nullptr;
  }
  bool Shown(const std::string& path) {
    engine::GameObject* go = W().FindAnyByPath(path);
    EXPECT_NE(go, nullptr) << path;
    return go && go->activeInHierarchy();
  }
  static std::string Text(const engine::Ref<engine::ui::Text>& t) { return t ? t->text : "<none>"; }

  static GameController::BoxScoreRef Box(const std::string& state = "INPROGRESS") {
    auto box = std::make_shared<MarlBoxScore::BoxScore>();
    box->GameState = state;
    box->Clock = "10:00";
    box->Quarter = "1st";
    box->DownDistance = "1st & 10";
    box->Down = "1st & 10,KC 25";
    box->Venue = "Arrowhead Stadium";
    box->Week = "WC";
    box->Timestamp = "2018-01-06T16:35:00";
    box->Home = {"16", "KC", "Chiefs", "Kansas City Chiefs", "10-6", "3", "7"};
    box->Away = {"10", "TEN", "Titans", "Tennessee Titans", "9-7", "2", "3"};
    return box;
  }

  GameController* controller = nullptr;
  TopGameInfoPanel* header = nullptr;
  PreGameState* pre = nullptr;
  PostGameState* post = nullptr;
  SideStatPanel* side = nullptr;
};

}  // namespace kiln::test
