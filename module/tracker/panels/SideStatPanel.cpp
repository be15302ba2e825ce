/*
 * Slides the statistics panel in and out and keeps its rows current. The sign of the panel's
 * anchored x is the whole open state: negative is open, positive is closed, and sliding means
 * tweening to the negated value. Opening ends in a request for the box score, which rebuilds the
 * list; while the panel stays open, box scores sent by the controller refresh it. Both paths meet
 * in LoadBoxGameView, which reports trouble by throwing, so its callers catch.
 */
#include "module/tracker/panels/SideStatPanel.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/net/UrlEncoding.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"
#include "engine/xml/Document.h"
#include "module/launch/NativeAnalytics.h"
#include "module/tracker/feeds/BoxScoreDocument.h"
#include "module/tracker/panels/PanelElements.h"
#include "module/tracker/panels/StatCard.h"

namespace kiln {

namespace {

engine::ui::RectTransform* RectOf(const engine::Ref<engine::GameObject>& object) {
  engine::GameObject* go = object.get();
  return go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
}

}  // namespace

// Both listeners capture this as a raw pointer, so they must be removed before the component goes;
// the tokens and controller_ are kept for that.
void SideStatPanel::Awake() {
  GameController* controller = GameController::Instance();
  if (!controller) {
    engine::Log("SideStatPanel: no game controller; the logos stay as laid out");
    return;
  }
  controller_ = controller;
  logo_token_ = controller->LoadTeamLogo.Add(
      [this](engine::PictureRef texture, char side) { OnTeamLogoAvailable(texture, side); });
  box_token_ = controller->BoxScoreData.Add(
      [this](GameController::BoxScoreRef box) { OnBoxScoreDataAvailable(box); });
}

void SideStatPanel::OnDestroy() {
  // Empty when Awake found no controller or the controller is already gone; then there is nothing
  // to remove from.
  if (GameController* controller = controller_.get()) {
    controller->LoadTeamLogo.Remove(logo_token_);
    controller->BoxScoreData.Remove(box_token_);
  }
  controller_.Reset();
}

void SideStatPanel::OnTeamLogoAvailable(engine::PictureRef texture, char side) {
  // Any side other than 'H' counts as away.
  if (engine::ui::RawImage* logo = (side == 'H' ? HomeLogo : AwayLogo).get()) {
    logo->SetTexture(std::move(texture));
  }
}

void SideStatPanel::OnBoxScoreDataAvailable(GameController::BoxScoreRef box) {
  engine::ui::RectTransform* panel = RectOf(StatsPanel);
  // A closed panel ignores the poll, since opening it loads a fresh box score anyway.
  if (!box || !panel || panel->anchoredPosition.x >= 0) return;
  std::vector<StatCard*> rows;
  if (engine::GameObject* content = StatScrollContent.get()) {
    for (engine::Transform* child : content->transform().children()) {
      // A row marked for destruction can still be listed as a child; counting it would spoil the
      // size comparison below.
      if (child->gameObject()->destroying()) continue;
      if (auto* card = child->gameObject()->GetComponent<StatCard>()) rows.push_back(card);
    }
  }
  try {
    GameController* controller = GameController::Instance();
    const bool pregame = controller && controller->gameState == GameController::PREGAME;
    // An equal count is taken to mean the same statistics: 8 rows and 8 stats update in place, 8
    // rows and 9 stats rebuild. Before the game the rebuild path is taken on purpose, because it
    // empties the list.
    if (!pregame && !rows.empty() && rows.size() == box->Stats.size()) {
      // The same statistics: the numbers change in place and the list keeps its scroll.
      for (std::size_t i = 0; i < rows.size(); ++i) rows[i]->SetStatCardValues(box->Stats[i]);
    } else {
      LoadBoxGameView(*box);
    }
  } catch (const std::exception& e) {
    engine::Log(std::string("SideStatPanel: the statistics could not be brought up to date: ") +
                e.what());
  }
}

void SideStatPanel::ClickStatsButton() {
  // Reported before the panel is looked up, so a tap counts even when nothing can slide.
  if (NativeAnalytics* analytics = NativeAnalytics::Instance()) {
    analytics->TrackCustomWithResource("AR_BUTTON_CLICK", "STATS", "AR_GAMETRACKER", "");
  }
  engine::ui::RectTransform* panel = RectOf(StatsPanel);
  if (!panel) {
    engine::Log("SideStatPanel: no stats panel to slide");
    return;
  }
  const float x = panel->anchoredPosition.x;
  // The sign picks the direction; at exactly 0 the tap does nothing.
  if (x < 0) {
    Close(x);
  } else if (x > 0) {
    Open(x);
  }
}

// Closes without reporting a button click, and does nothing when the panel is already closed, so
// callers need not check first.
void SideStatPanel::CloseStatsPanel() {
  engine::ui::RectTransform* panel = RectOf(StatsPanel);
  if (panel && panel->anchoredPosition.x < 0) Close(panel->anchoredPosition.x);
}

// Expects the panel to exist, which the caller has checked by reading x from it; the button is
// optional. A panel resting at 185 slides to -185.
void SideStatPanel::Open(float x) {
  engine::ui::RectTransform* button = RectOf(StatsButton);
  engine::ui::RectTransform* panel = RectOf(StatsPanel);
  if (button) {
    engine::ui::TweenAnchorPosY(*button, kButtonOpenY, kSlideSeconds)
        .SetEase(engine::Ease::kOutSine);
  }
  engine::ui::TweenAnchorPosX(*panel, -x, kSlideSeconds);
  engine::Ref<SideStatPanel> self(this);
  // The load hangs on this tween, which lasts as long as the horizontal one, so the rows are built
  // once the slide is over. The Ref covers a component destroyed in the meantime.
  engine::ui::TweenAnchorPosY(*panel, 0, kSlideSeconds).OnComplete([self] {
    if (SideStatPanel* p = self.get()) p->StartTask(p->LoadBoxGameData());
  });
  if (button) {
    engine::ui::TweenAnchorPosX(*button, kButtonOpenX, kSlideSeconds)
        .SetEase(engine::Ease::kOutSine);
  }
}

void SideStatPanel::Close(float x) {
  engine::ui::RectTransform* button = RectOf(StatsButton);
  engine::ui::RectTransform* panel = RectOf(StatsPanel);
  if (button) {
    // Read before the tween starts, so the test below sees the height the button had when closing
    // began.
    const float y = button->anchoredPosition.y;
    engine::ui::TweenAnchorPosY(*button, kButtonClosedY, kSlideSeconds)
        .SetEase(engine::Ease::kOutSine);
    // The button moves sideways only if it had reached kButtonUpY; below that, only its height
    // changes.
    if (y >= kButtonUpY) {
      engine::ui::TweenAnchorPosX(*button, kButtonClosedX, kSlideSeconds)
          .SetEase(engine::Ease::kOutSine);
    }
  }
  engine::ui::TweenAnchorPosX(*panel, -x, kSlideSeconds);
  engine::ui::TweenAnchorPosY(*panel, 0, kSlideSeconds);
}

// Every failure is thrown to the single catch at the end, so none leaves the coroutine.
engine::Task SideStatPanel::LoadBoxGameData() {
  try {
    GameController* controller = GameController::Instance();
    if (!controller) throw std::runtime_error("no game controller");
    // Awaited, so the frame goes on while the box score travels.
    engine::net::Request request = engine::net::GetText(
        controller->GetGameBoxURL() + engine::net::EncodePathSegment(controller->GAMEID),
        controller->requestOptions);
    co_await request;
    // Checked before parsing, so the body of an error answer is never read as a box score.
    if (request.TransportFailed() || request.HttpFailed())
      throw std::runtime_error(request.Error());
    engine::xml::Document document;
    document.LoadXml(request.Text());
    // The document is read completely before LoadBoxGameView clears the list, so a throw while
    // reading leaves the old rows untouched.
    LoadBoxGameView(feeds::ReadStatsBoxScore(document));
  } catch (const std::exception&) {
    // The rows of the last opening, or those built before a bad number, stay.
    engine::Log("ERORRRRRR!!!");
  }
}

// Rebuilds the list from nothing. A missing list throws before anything has changed; a throw later
// on leaves the rows built so far.
void SideStatPanel::LoadBoxGameView(const MarlBoxScore::BoxScore& box) {
  engine::GameObject* content = StatScrollContent.get();
  if (!content) throw std::runtime_error("no list for the statistics");
  engine::World& world = engine::World::Current();
  for (engine::Transform* child : content->transform().children())
    world.Destroy(child->gameObject());
  panels::SetText(HomeTriCodeText, box.Home.TriCode);
  panels::SetText(AwayTriCodeText, box.Away.TriCode);
  GameController* controller = GameController::Instance();
  // Before kick-off only the tricodes are shown: the old rows are already marked for destruction
  // and no new ones follow.
  if (controller && controller->gameState == GameController::PREGAME) return;
  for (const MarlBoxScore::BoxScore::Stat& stat : box.Stats) {
    engine::GameObject* row = world.InstantiateTemplate(StatCardTemplate, &content->transform());
    StatCard* card = row ? row->GetComponent<StatCard>() : nullptr;
    if (!card) throw std::runtime_error("the stat row template has no StatCard");
    // Set after parenting, so the row is drawn at the list's own scale whatever the template
    // carried.
    row->transform().localScale = {1, 1, 1};
    card->SetStatCardValues(stat);
  }
  // Only a completed rebuild returns the list to its top; updating in place never gets here, which
  // preserves the user's scroll.
  if (auto* list = content->GetComponent<engine::ui::RectTransform>()) {
    list->anchoredPosition.y = kListTopY;
  }
}

}  // namespace kiln
