/*
 * Fixture for testing how a play is presented, without any feed behind it. The constructor loads
 * the field scene, adds a controller and a view built by hand, and runs one frame so that the view
 * is started before a test body begins. A test then builds a play with MakePlay, passes it to
 * Classify, moves time on with Run and reads the result through the small query helpers. The
 * controller holds the teams, colours and possession, and a test may change them between plays.
 */
#pragma once

// The shipped field layout with a game controller used as a blackboard only (its start is
// never run, so nothing is fetched) and a GameView with its texts and card holders.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTypes.h"
#include "module/launch/DisplayTypes.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/feeds/TrackerTypes.h"
#include "module/tracker/field/FieldTypes.h"
#include "module/tracker/field/GameView.h"
#include "module/tracker/field/PlayLine.h"
#include "module/tracker/field/PresentationTypes.h"
#include "module/tracker/field/YardLine.h"

namespace kiln::test {

// Six hex digits without a leading '#'. The two values differ, so a check on a colour can tell the
// teams apart.
inline constexpr char kHomeColor[] = "E31837";
inline constexpr char kAwayColor[] = "4B92DB";

using PlayRef = std::shared_ptr<MarlGamePlayTracker::Play>;

// Every play is in the first quarter; fields not set here keep the defaults of Play.
inline PlayRef MakePlay(std::string type, std::string start, std::string down, std::string team_pos,
                        std::string description, std::string time = "10:00") {
  auto play = std::make_shared<MarlGamePlayTracker::Play>();
  play->Type = std::move(type);
  play->Start = std::move(start);
  play->Down = std::move(down);
  play->TeamPos = std::move(team_pos);
  play->Description = std::move(description);
  play->Time = std::move(time);
  play->Quarter = "Q1";
  return play;
}

class PresentationTest : public ::testing::Test {
 protected:
  PresentationTest() {
    engine::SetStderrLogging(false);
    // All types are registered before the scene is loaded, so they are known by the time the file
    // is read.
    engine::ui::RegisterUiTypes();
    engine::render::RegisterRenderTypes();
    RegisterDisplayTypes();
    RegisterTrackerTypes();
    RegisterFieldTypes();
    RegisterPresentationTypes();
    world.LoadSceneFile(engine::Resources::ScenesRoot() / "field.json");

    engine::GameObject* gc_go = world.CreateGameObject("GameTracker");
    controller = gc_go->AddComponent<GameController>();
    // This has to come before the first frame is run below, or the controller would start with it.
    controller->SetEnabled(false);  // a blackboard: no start-up, no poll
    controller->HomeTeamTriCode = "KC";
    controller->AwayTeamTriCode = "TEN";
    controller->HomeTeamColor = kHomeColor;
    controller->AwayTeamColor = kAwayColor;
    // KC maps to a different code and TEN to itself, so both a translated and an unchanged code
    // are present.
    controller->GSISTriCodeMapping = {{"KC", "KCC"}, {"TEN", "TEN"}};
    controller->TeamPossesionTriCode = "TEN";

    engine::GameObject* canvas = world.CreateGameObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    engine::GameObject* view_go = world.CreateGameObject("GameView");
    view = view_go->AddComponent<GameView>();
    view->PlayType = MakeText("Banner", canvas);
    view->PlayDescription = MakeText("DescriptionBar", canvas);
    view->Down = MakeText("DownSign", canvas);
    cards = view_go->AddComponent<PlayerCardView>();
    cards->PlayerCardLeftHome = world.CreateGameObject("PlayerCardLeftHome", &canvas->transform());
    cards->PlayerCardRightAway =
        world.CreateGameObject("PlayerCardRightAway", &canvas->transform());
    view->PlayerCardView = cards;
    Run(1);  // GameView starts: it subscribes and finds the field's pieces
    // Read only after that frame, because the view has no PlayLine to give before it has started.
    lines = view->PlayLine.get();
  }

  // Builds a named box with a child called "Text" and returns the child's component. A test that
  // wants the box itself, to show or hide it, goes through the text's parent.
  engine::ui::Text* MakeText(const std::string& parent_name, engine::GameObject* canvas) {
    engine::GameObject* parent = world.CreateGameObject(parent_name, &canvas->transform());
    parent->AddComponent<engine::ui::RectTransform>();
    engine::GameObject* go = world.CreateGameObject("Text", &parent->transform());
    go->AddComponent<engine::ui::RectTransform>();
    return go->AddComponent<engine::ui::Text>();
  }

  // Steps the virtual clock, so with the default step 60 frames are one second of world time.
  void Run(int frames, double dt = 1.0 / 60) {
    for (int i = 0; i < frames; ++i) world.Step(dt);
  }

  // One classification, as the presentation starts it for a play with a spot.
  void Classify(const PlayRef& play) {
    // Reset first, so lines from an earlier play are not taken for this one's. The task is only
    // started here: any part of it that waits needs Run afterwards.
    lines->ResetLines();
    view->StartTask(view->ReadPlayTypes(play));
  }

  std::string Banner() const { return view->PlayType->text; }
  // The position is relative to the parent, not to the world. The reference must be set, as it is
  // not checked.
  float LocalX(const engine::Ref<engine::GameObject>& ref) const {
    return ref->transform().localPosition.x;
  }
  // This is the object's own flag; a hidden parent does not make it false.
  bool Shown(const engine::Ref<engine::GameObject>& ref) const { return ref->activeSelf(); }

  // Looks at direct children of the line object only. Hidden ones are included, but ones already
  // marked for destruction are left out, since they can still be listed among the children.
  std::vector<engine::GameObject*> Chart(const std::string& tag) const {
    std::vector<engine::GameObject*> out;
    for (engine::Transform* t : lines->transform().children()) {
      engine::GameObject* go = t->gameObject();
      if (go->tag == tag && !go->destroying()) out.push_back(go);
    }
    return out;
  }
  // The working curve when it was drawn for this play.
  bool CurveShown() const {
    // A curve that was never made, is hidden or is being destroyed counts as not shown.
    engine::GameObject* curve = lines->_cdline.get();
    return curve && curve->activeSelf() && !curve->destroying();
  }
  bool StraightShown() const {
    engine::GameObject* line = lines->_stline.get();
    return line && line->activeSelf() && !line->destroying();
  }

  // Declared before the world, so it is constructed first and destroyed last and covers the
  // world's whole life.
  engine::LogCapture log;
  engine::World world;
  // These point to objects that live in the world above; the fixture does not delete them.
  GameController* controller = nullptr;
  GameView* view = nullptr;
  PlayerCardView* cards = nullptr;
  PlayLine* lines = nullptr;
};

}  // namespace kiln::test
