// The presentation of the plays the controller hands over: it follows the controller's
// notifications and runs each play's presentation in order (texts, special situations,
// classification, drawing, head shots, trace), leaving each of those to its own piece.
#include "module/tracker/field/GameView.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Tween.h"
#include "engine/core/World.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/RendererComponent.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/field/HeadShotCards.h"
#include "module/tracker/field/PlayClassifier.h"
#include "module/tracker/field/PlayPainter.h"
#include "module/tracker/field/PlayTrace.h"
#include "module/tracker/field/PlayTraceObserver.h"
#include "module/tracker/field/SpecialSituations.h"

namespace kiln {

namespace {

using MarlGamePlayTracker::Play;
using PC = PlayClassifier;

// Gives null both for an unset text and for a text without a parent. Callers hand the result
// straight to SetShown, which ignores null, so a layout may leave these texts out.
engine::GameObject* ParentOf(const engine::Ref<engine::ui::Text>& text) {
  engine::ui::Text* t = text.get();
  if (!t) return nullptr;
  engine::Transform* parent = t->transform().parent();
  return parent ? parent->gameObject() : nullptr;
}

void SetShown(engine::GameObject* go, bool shown) {
  if (go) go->SetActive(shown);
}

void DestroyShownTagged(const std::string& tag, const std::string& what) {
  engine::World& world = engine::World::Current();
  for (engine::GameObject* go : world.FindGameObjectsWithTag(tag)) {
    engine::Log("Destroying " + what + " " + go->name);
    world.Destroy(go);
  }
}

}  // namespace

// --- lifecycle ---

void GameView::Start() {
  FindFieldPieces();
  // The callbacks capture this view, so the tokens are kept for OnDestroy to remove. subscribed_
  // is set only when a controller was there; without one there is nothing to undo.
  GameController* controller = GameController::Instance();
  if (controller) {
    plays_token_ =
        controller->PlaysData.Add([this](PlayRef play) { OnPlaysGameDataAvailable(play); });
    reset_token_ = controller->ResetData.Add([this] { OnResetData(); });
    logo_token_ = controller->LoadTeamLogo.Add(
        [this](engine::PictureRef texture, char side) { OnTeamLogoAvailable(texture, side); });
    subscribed_ = true;
  } else {
    engine::Log("GameView: no game controller to follow; no play will be shown");
  }
  // Fifty yards in field units, worked out anew at each start, so a value from the layout is
  // overwritten. With offset 1.65 it is 82.5, the distance from midfield to a goal line.
  fityyardsoffset = offset * 50;
}

// The controller is looked up again because it may be gone before this view. Clearing subscribed_
// first makes a second call do nothing.
void GameView::OnDestroy() {
  if (!subscribed_) return;
  subscribed_ = false;
  GameController* controller = GameController::Instance();
  if (!controller) return;
  controller->PlaysData.Remove(plays_token_);
  controller->LoadTeamLogo.Remove(logo_token_);
  controller->ResetData.Remove(reset_token_);
}

void GameView::FindFieldPieces() {
  engine::World& world = engine::World::Current();
  // Only a reference the layout left empty is searched for; the first root holding play lines
  // wins. If none is found, ReadPlayTypes skips the drawing and still shows the head shots.
  if (!PlayLine) {
    for (engine::Transform* root : world.roots()) {
      if (auto* lines = root->gameObject()->GetComponentInChildren<::kiln::PlayLine>(true)) {
        PlayLine = lines;
        break;
      }
    }
  }
  auto yard_line = [&](engine::Ref<YardLine>& ref, const char* tag) {
    if (ref) return;
    if (engine::GameObject* go = world.FindWithTag(tag)) ref = go->GetComponent<YardLine>();
  };
  yard_line(DownYardLine, "DownLine");
  yard_line(ScrimmageYardLine, "ScrimmageLine");
  if (!HomeTeamLogo) HomeTeamLogo = world.Find("HomeTeamLogo");
  if (!AwayTeamLogo) AwayTeamLogo = world.Find("AwayTeamLogo");
  if (!PlayLine) engine::Log("GameView: no play lines on the field; plays are not drawn");
}

// --- notifications ---

void GameView::OnPlaysGameDataAvailable(PlayRef play) {
  GameController* controller = GameController::Instance();
  if (!play || !controller || controller->PlaysList.empty()) return;
  // Time and Down together identify a play, so a repeated notification with the same two values is
  // dropped and does not restart the presentation. ReadGamePlays bypasses this check.
  std::string id = play->Time + play->Down;
  if (playId == id) return;
  FlushTrace();  // the previous play's line, before this one changes the screen
  engine::Log("new play is made");
  controller->newPlayMade = true;
  playId = id;
  // The old texts, cards and lines are cleared before the new task starts, since DisplayAnimation
  // writes its first texts without clearing anything itself. The play is moved into the task last,
  // after its time and quarter have been read.
  ShowPresentation();
  ResetUI();
  if (::kiln::PlayLine* lines = PlayLine.get()) lines->ResetLines();
  controller->GameTime = play->Time;
  controller->Quarter = play->Quarter;
  StartTask(DisplayAnimation(std::move(play)));
}

// Presents the front play of the controller's list again on request. It leaves playId, newPlayMade
// and the controller's clock values alone, so it does not count as a new play.
void GameView::ReadGamePlays() {
  GameController* controller = GameController::Instance();
  if (!controller || controller->PlaysList.empty()) return;
  FlushTrace();
  ShowPresentation();
  ResetUI();
  if (::kiln::PlayLine* lines = PlayLine.get()) lines->ResetLines();
  StartTask(DisplayAnimation(controller->PlaysList.front()));
}

void GameView::OnTeamLogoAvailable(engine::PictureRef texture, char side) {
  // Only 'H' selects the home logo; any other character falls to the away logo.
  engine::GameObject* logo = side == 'H' ? HomeTeamLogo.get() : AwayTeamLogo.get();
  auto* renderer =
      logo ? logo->GetComponentInChildren<engine::render::RendererComponent>(true) : nullptr;
  if (!renderer) {
    engine::Log(std::string("No field logo for side ") + side);
    return;
  }
  if (auto material = renderer->material()) material->SetTexture("_MainTex", std::move(texture));
}

void GameView::OnResetData() {
  ResetUI();
  DestroyShownTagged("Line", "line objects");
  DestroyShownTagged("Marker", "marker objects");
  // The last pass of the cleared field must not come back as a history line on the next
  // play's reset.
  if (::kiln::PlayLine* lines = PlayLine.get()) lines->_v0 = lines->_v1 = engine::Vec3{};
  engine::World::Current().ReleaseUnusedAssets();
}

// --- texts ---

void GameView::ShowPresentation() {
  SetShown(ParentOf(PlayType), true);
  SetShown(ParentOf(PlayDescription), true);
}

void GameView::SetText(const engine::Ref<engine::ui::Text>& text, const std::string& value) {
  if (engine::ui::Text* t = text.get()) t->text = value;
}

// Hides the down sign through the parent of its text. FormatDownText shows it again only for a
// play whose down text holds a dash.
void GameView::ResetUI() {
  SetText(PlayDescription, "");
  SetText(PlayType, "");
  SetText(Down, "");
  SetShown(ParentOf(Down), false);
  if (::kiln::PlayerCardView* cards = PlayerCardView.get()) HeadShotCards::Clear(*cards);
}
// Turns "3-7" into "3rd & 7" and shows the sign with a one-second tween. Text without a dash, or
// with a first part other than 1 to 4, hides the sign and gives an empty string.
std::string GameView::FormatDownText(const std::string& downText) {
  engine::GameObject* sign = ParentOf(Down);
  if (PC::Contains(downText, "-")) {
    SetShown(sign, true);
    if (sign) {
      engine::TweenLocalRotate(sign->transform(), {89, 0, 0}, 1.0f, engine::RotateMode::kShortest)
          .SetEase(engine::Ease::kInBounce);
    }
    auto parts = PC::Split(downText, '-');
    static const char* kSuffix[] = {"st & ", "nd & ", "rd & ", "th & "};
    for (int n = 1; n <= 4; ++n) {
      if (parts[0] == std::to_string(n)) return parts[0] + kSuffix[n - 1] + PC::Part(parts, 1);
    }
  }
  SetShown(sign, false);
  return std::string();
}

// --- the presentation ---

engine::Task GameView::DisplayAnimation(PlayRef play) {
  // The trace line lives in this task: a newer presentation may start while this one waits.
  std::shared_ptr<PlayTraceObserver> trace;
  // Two owners share the observer: the local pointer keeps it alive across this task's waits,
  // while shown_trace_ marks the line that is still to be written. A newer presentation replaces
  // only the second.
  if (PlayTrace::IsOpen()) {
    trace = std::make_shared<PlayTraceObserver>(play, *this);
    shown_trace_ = trace;
  }

  const std::string& description = play->Description;
  // Down "3-7" and Start "AAA 20" put "3-7-AAA 20 " before the description. A play without a down
  // shows its description alone.
  if (play->Down.empty()) {
    SetText(PlayDescription, description);
  } else {
    SetText(PlayDescription, play->Down + "-" + play->Start + " " + description);
  }
  SetText(Down, FormatDownText(play->Down));

  // Situations take the screen one after another, and the play is drawn only after the last. A
  // brief one holds for a frame; each other one holds for kBannerSeconds and then triggers
  // advertisements. An empty banner or description leaves the earlier text standing.
  for (const SpecialSituation& situation : SpecialSituationsOf(*play)) {
    if (!situation.banner.empty()) SetText(PlayType, situation.banner);
    if (!situation.description.empty()) SetText(PlayDescription, situation.description);
    if (situation.namesSecondHalfReceiver) {
      GameController* controller = GameController::Instance();
      // Without a known first-half team the situation's own description stays on screen.
      if (controller && !controller->TeamFirstHalfTriCode.empty()) {
        SetText(PlayDescription, SecondHalfReceiverLine(controller->TeamFirstHalfTriCode));
      }
    }
    if (situation.brief) {
      co_await engine::NextFrame();
      continue;
    }
    co_await engine::Seconds(kBannerSeconds);
    // Looked up afresh, because the controller may have gone during the wait.
    if (GameController* controller = GameController::Instance()) {
      controller->TriggerAdvertisements();
    }
  }
  // A blank Start gives no spot to draw from, so such a play ends with its texts and gets neither
  // a drawing nor head shots.
  if (!PC::Trim(play->Start).empty()) {
    // observer_ is a plain pointer into this task's trace and is null when the trace is closed. It
    // is set just around the classification, which uses it before its own wait.
    observer_ = trace.get();
    co_await ReadPlayTypes(play);
    observer_ = nullptr;
  }
  // If a newer play has already flushed this line, shown_trace_ no longer equals trace and nothing
  // is written twice.
  if (trace && shown_trace_ == trace) FlushTrace();
}

// The pointer is taken out before writing, so a later call finds it empty. With no line pending
// this does nothing.
void GameView::FlushTrace() {
  if (auto trace = std::move(shown_trace_)) {
    shown_trace_ = nullptr;
    trace->Write();
  }
}

PlaySituation GameView::Situation(const GameController& controller) const {
  PlaySituation s;
  s.HomeTeamTriCode = controller.HomeTeamTriCode;
  s.AwayTeamTriCode = controller.AwayTeamTriCode;
  s.TeamPossesionTriCode = controller.TeamPossesionTriCode;
  s.HomeTeamColor = controller.HomeTeamColor;
  s.AwayTeamColor = controller.AwayTeamColor;
  // The mapping is passed as a pointer into the controller, unlike the values around it. The
  // result must therefore be used at once and not kept across a wait.
  s.GSISTriCodeMapping = &controller.GSISTriCodeMapping;
  s.offset = offset;
  s.fityyardsoffset = fityyardsoffset;
  s.lastYardValue = lastYardValue;
  s.lastLeftRight = lastLeftRight;
  return s;
}

engine::Task GameView::ReadPlayTypes(PlayRef play) {
  GameController* controller = GameController::Instance();
  ::kiln::PlayLine* lines = PlayLine.get();
  if (!controller || !lines) {
    engine::Log("No controller or play lines; the play is not classified");
  } else {
    const PlayDrawing drawing = ClassifyPlay(*play, Situation(*controller));
    controller->leftRight = drawing.leftRight;
    // The spot and direction are carried over to the next play, whose classification compares them
    // with its own spot to decide on pruning. A turnover sets no direction, so the earlier one
    // stays.
    lastYardValue = drawing.lastYardValue;
    if (drawing.lastLeftRight) lastLeftRight = *drawing.lastLeftRight;
    if (drawing.banner) SetText(PlayType, *drawing.banner);
    PlayPainter(*lines, DownYardLine.get(), ScrimmageYardLine.get()).Paint(drawing, observer_);
  }
  // Stands outside the branch so that head shots appear even when there are no lines to draw on.
  // The wait comes after all the work, which keeps observer_ valid throughout.
  DisplayPlayerHeadShots(*play);
  co_await engine::NextFrame();
}

// --- head shots ---

void GameView::DisplayPlayerHeadShots(const Play& play) {
  GameController* controller = GameController::Instance();
  ::kiln::PlayerCardView* cards = PlayerCardView.get();
  if (!controller || !cards) return;
  HeadShotCards::Show(ChooseHeadShots(play, controller->TeamPossesionTriCode, kMaxHeadShots),
                      *cards, *this, observer_);
}

// Returns at once; the picture arrives later through a task of this view.
void GameView::GetPlayerHeadShotFromURL(const std::string& url,
                                        engine::Ref<engine::ui::RawImage> img) {
  StartTask(LoadImageFromURL(url, img));
}

engine::Task GameView::LoadImageFromURL(std::string url, engine::Ref<engine::ui::RawImage> img) {
  return HeadShotCards::Download(std::move(url), std::move(img));
}

}  // namespace kiln
