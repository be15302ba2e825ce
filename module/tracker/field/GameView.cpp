/*
 * Turns a new play into the field's picture: texts, lines, markers and head shots. Start
 * subscribes to the controller; a play notification clears the last presentation and starts
 * DisplayAnimation, which shows banners, waits, and then has ReadPlayTypes classify the play from
 * its type and description. Handlers place the points before they draw between them. Field x is 0
 * at midfield and grows by offset per yard; leftRight is -1 when the home team attacks and 1 when
 * the away team does. The last spot and direction carry over so that the next play can prune the
 * chart.
 */
#include "module/tracker/field/GameView.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Tween.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/RendererComponent.h"
#include "engine/ui/RectTransform.h"
#include "module/common/PictureLimits.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/field/HexToColor.h"
#include "module/tracker/field/PlayClassifier.h"
#include "module/tracker/field/PlayTrace.h"
#include "module/tracker/field/PlayerCard.h"
#include "module/tracker/field/PointA.h"

namespace kiln {

namespace {

using MarlGamePlayTracker::Play;
using PC = PlayClassifier;

constexpr char kWhite[] = "FFFFFF";
// Width of a head-shot card and the gap to the next, in canvas units. The card template is
// laid out at half size because each copy is drawn at scale 2.
constexpr float kCardStep = 150.0f;

// The parent is what gets shown or hidden along with the text. Null when the text is unset or has
// no parent, which SetShown accepts.
engine::GameObject* ParentOf(const engine::Ref<engine::ui::Text>& text) {
  engine::ui::Text* t = text.get();
  if (!t) return nullptr;
  engine::Transform* parent = t->transform().parent();
  return parent ? parent->gameObject() : nullptr;
}

void SetShown(engine::GameObject* go, bool shown) {
  if (go) go->SetActive(shown);
}

void Show(const engine::Ref<engine::GameObject>& ref) { SetShown(ref.get(), true); }

// Place a point at x: local position (x, -2, 0).
void PlaceAt(const engine::Ref<engine::GameObject>& point, float x) {
  if (engine::GameObject* go = point.get()) go->transform().localPosition = {x, -2, 0};
}

void PlaceAt(const engine::Ref<engine::GameObject>& point, engine::Vec3 local) {
  if (engine::GameObject* go = point.get()) go->transform().localPosition = local;
}

// Null when point A or its component is missing, so callers test the result before Reset or
// SetColor.
PointA* PointOf(const ::kiln::PlayLine& lines) {
  engine::GameObject* a = lines.PlayPointA.get();
  return a ? a->GetComponentInChildren<PointA>(true) : nullptr;
}

nlohmann::json Vec(engine::Vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

nlohmann::json PointState(const engine::Ref<engine::GameObject>& ref) {
  engine::GameObject* go = ref.get();
  if (!go) return nullptr;
  return {{"x", go->transform().localPosition.x}, {"shown", go->activeSelf()}};
}

nlohmann::json YardLineState(const engine::Ref<YardLine>& ref) {
  YardLine* line = ref.get();
  if (!line) return nullptr;
  return {{"x", line->transform().localPosition.x}};
}

// Objects already marked for destruction may still be children. Leaving them out lets DeleteChart
// see the drop right after a delete.
int ChartCount(const ::kiln::PlayLine& lines, const char* tag) {
  int n = 0;
  for (engine::Transform* child : lines.transform().children()) {
    engine::GameObject* go = child->gameObject();
    if (go->tag == tag && !go->destroying()) ++n;
  }
  return n;
}

void DestroyShownTagged(const std::string& tag, const std::string& what) {
  engine::World& world = engine::World::Current();
  for (engine::GameObject* go : world.FindGameObjectsWithTag(tag)) {
    engine::Log("Destroying " + what + " " + go->name);
    world.Destroy(go);
  }
}

void DestroyChildren(const engine::Ref<engine::GameObject>& holder) {
  engine::GameObject* go = holder.get();
  if (!go) return;
  // The children are collected first, so that destroying one cannot disturb the list being walked.
  std::vector<engine::GameObject*> children;
  for (engine::Transform* child : go->transform().children()) {
    children.push_back(child->gameObject());
  }
  for (engine::GameObject* child : children) engine::World::Current().Destroy(child);
}

}  // namespace

// --- lifecycle ---

void GameView::Start() {
  // References that are already set are kept; the search fills only empty ones. It comes before
  // subscribing so that the first play finds its lines.
  FindFieldPieces();
  GameController* controller = GameController::Instance();
  if (controller) {
    // The callbacks capture this view, so OnDestroy has to remove them with the stored tokens.
    plays_token_ =
        controller->PlaysData.Add([this](PlayRef play) { OnPlaysGameDataAvailable(play); });
    reset_token_ = controller->ResetData.Add([this] { OnResetData(); });
    logo_token_ = controller->LoadTeamLogo.Add(
        [this](engine::PictureRef texture, char side) { OnTeamLogoAvailable(texture, side); });
    subscribed_ = true;
  } else {
    engine::Log("GameView: no game controller to follow; no play will be shown");
  }
  // Half the field's length in field units, which Spot measures from. It is computed once, so a
  // later change of offset does not reach it.
  fityyardsoffset = offset * 50;
}

void GameView::OnDestroy() {
  if (!subscribed_) return;
  subscribed_ = false;
  // The controller may be gone before the view, and then there is nothing to unsubscribe from.
  GameController* controller = GameController::Instance();
  if (!controller) return;
  controller->PlaysData.Remove(plays_token_);
  controller->LoadTeamLogo.Remove(logo_token_);
  controller->ResetData.Remove(reset_token_);
}

void GameView::FindFieldPieces() {
  engine::World& world = engine::World::Current();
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
  // Time and down together name a play: "12:30" and "3-7" give "12:303-7". When a poll delivers
  // the play already on screen, the ids are equal and nothing is restarted.
  std::string id = play->Time + play->Down;
  if (playId == id) return;
  FlushTrace();  // the previous play's line, before this one changes the screen
  engine::Log("new play is made");
  controller->newPlayMade = true;
  playId = id;
  ShowPresentation();
  ResetUI();
  if (::kiln::PlayLine* lines = PlayLine.get()) lines->ResetLines();
  controller->GameTime = play->Time;
  controller->Quarter = play->Quarter;
  // Started last, because the task writes into the texts and moves the points that the steps above
  // clear.
  StartTask(DisplayAnimation(std::move(play)));
}

// Presents the newest play again. It skips the repeat test and leaves playId, newPlayMade and the
// controller's clock as they are.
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
  // A side other than 'H' goes to the away logo.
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

std::string GameView::TextOf(const engine::Ref<engine::ui::Text>& text) const {
  engine::ui::Text* t = text.get();
  return t ? t->text : std::string();
}

// The banner is a single text, so when several rules match one play, the last call decides what
// stays on screen.
void GameView::Banner(const std::string& text) { SetText(PlayType, text); }

void GameView::ResetUI() {
  SetText(PlayDescription, "");
  SetText(PlayType, "");
  SetText(Down, "");
  SetShown(ParentOf(Down), false);
  if (::kiln::PlayerCardView* cards = PlayerCardView.get()) {
    // A head shot still loading for one of these cards finds its image gone after the wait and
    // stops there.
    DestroyChildren(cards->PlayerCardRightAway);
    DestroyChildren(cards->PlayerCardLeftHome);
  }
}

// Returns the sign's text and also shows or hides the sign. "3-7" splits into "3" and "7" and
// gives "3rd & 7". A text without a dash, or with a first part other than 1 to 4, hides the sign
// and gives an empty string.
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
  // The record lives in this task: a newer presentation may start while this one waits.
  std::shared_ptr<nlohmann::json> record;
  // A newer presentation can start while this one waits, so each takes a number. The end of the
  // task compares it with trace_owner_ to see whether the pending trace is still its own.
  const int presentation = ++presentations_;
  if (PlayTrace::IsOpen()) {
    trace_owner_ = presentation;
    record = std::make_shared<nlohmann::json>(nlohmann::json::object());
    // Play and record are shared with the function, so the line can still be written when a newer
    // play flushes it early. TraceRecord reads the screen at that moment, and update then puts the
    // classification's values over the empty defaults.
    flush_trace_ = [this, play, record] {
      nlohmann::json line = TraceRecord(*play);
      line.update(*record);
      PlayTrace::Write(line);
    };
  }

  const std::string& description = play->Description;
  if (play->Down.empty()) {
    SetText(PlayDescription, description);
  } else {
    // Down "3-7" at "KC 25" puts "3-7-KC 25 " in front of the description.
    SetText(PlayDescription, play->Down + "-" + play->Start + " " + description);
  }
  SetText(Down, FormatDownText(play->Down));

  GameController* controller = GameController::Instance();
  // The controller is looked up at the call, since it may have been destroyed during the wait
  // before it.
  auto advertise = [] {
    if (GameController* gc = GameController::Instance()) gc->TriggerAdvertisements();
  };
  // These tests are not exclusive. A description that holds both "Timeout" and "Two-Minute
  // Warning" shows the two banners one after the other, each with its own wait and advertisement.
  if (PC::Contains(description, "Timeout")) {
    Banner("TIMEOUT");
    co_await engine::Seconds(kBannerSeconds);
    advertise();
  }
  if (PC::Contains(description, "Two-Minute Warning")) {
    Banner("TWO MINUTE WARNING");
    co_await engine::Seconds(kBannerSeconds);
    advertise();
  }
  if (PC::Contains(description, "END QUARTER")) {
    Banner("END OF QUARTER");
    // Fetched again because the pointer taken above may not have outlived an earlier wait.
    controller = GameController::Instance();
    if (controller && play->Quarter == "Q2" && !controller->TeamFirstHalfTriCode.empty()) {
      SetText(PlayDescription,
              controller->TeamFirstHalfTriCode + " will receive the 2ND half kickoff");
    }
    co_await engine::Seconds(kBannerSeconds);
    advertise();
  }
  if (PC::Contains(description, "play under review")) {
    SetText(PlayDescription, "Previous Play Under Review");
    co_await engine::NextFrame();
  }
  // Without a spot there is no place on the field to draw at, so such a play ends with its texts
  // and gets neither lines nor head shots.
  if (!PC::Trim(play->Start).empty()) {
    // The drawing methods add to the record through this pointer and skip their notes when it is
    // null, as it is with tracing closed. The local record keeps the target alive across the wait
    // inside ReadPlayTypes.
    trace_ = record.get();
    co_await ReadPlayTypes(play);
    trace_ = nullptr;
  }
  // If a newer presentation has taken over, this play's line was already flushed, and the pending
  // function belongs to the newer one.
  if (trace_owner_ == presentation) FlushTrace();
}

void GameView::FlushTrace() {
  // The member is emptied before the function runs, so a pending line is written once at most.
  if (auto flush = std::move(flush_trace_)) {
    flush_trace_ = nullptr;
    flush();
  }
}

// Describes the screen as it stands at the call, not as it was when the play began. Null stands
// for a field piece or a team code that is missing.
nlohmann::json GameView::TraceRecord(const Play& play) const {
  nlohmann::json j;
  j["time"] = play.Time;
  j["quarter"] = play.Quarter;
  j["down"] = play.Down;
  j["start"] = play.Start;
  j["type"] = play.Type;
  j["TeamPos"] = play.TeamPos;
  j["description"] = play.Description;
  if (GameController* gc = GameController::Instance()) {
    auto code = [gc](const std::string& team) -> nlohmann::json {
      // find instead of the index operator, which would add an empty mapping for an unknown team.
      auto it = gc->GSISTriCodeMapping.find(team);
      return it == gc->GSISTriCodeMapping.end() ? nlohmann::json(nullptr)
                                                : nlohmann::json(it->second);
    };
    j["home"] = {{"tricode", gc->HomeTeamTriCode},
                 {"code", code(gc->HomeTeamTriCode)},
                 {"color", gc->HomeTeamColor}};
    j["away"] = {{"tricode", gc->AwayTeamTriCode},
                 {"code", code(gc->AwayTeamTriCode)},
                 {"color", gc->AwayTeamColor}};
    j["TeamPossesionTriCode"] = gc->TeamPossesionTriCode;
    j["leftRight"] = gc->leftRight;
  }
  j["banner"] = TextOf(PlayType);
  j["descriptionLine"] = TextOf(PlayDescription);
  j["downSign"] = TextOf(Down);
  j["lastYardValue"] = lastYardValue;
  j["lastLeftRight"] = lastLeftRight;
  if (::kiln::PlayLine* lines = PlayLine.get()) {
    j["PlayPointA"] = PointState(lines->PlayPointA);
    j["PlayPointB"] = PointState(lines->PlayPointB);
    j["PlayPointC"] = PointState(lines->PlayPointC);
    std::string touchdown;
    if (engine::GameObject* left = lines->TouchDownLeft.get(); left && left->activeSelf()) {
      touchdown = "left";
    }
    if (engine::GameObject* right = lines->TouchDownRight.get(); right && right->activeSelf()) {
      // With both signs showing, the value is "left,right".
      touchdown = touchdown.empty() ? "right" : touchdown + ",right";
    }
    j["touchdown"] = touchdown;
  }
  j["DownYardLine"] = YardLineState(DownYardLine);
  j["ScrimmageYardLine"] = YardLineState(ScrimmageYardLine);
  // What the classification adds; plays it never reached keep these empty.
  j["actualYardValue"] = nullptr;
  j["lines"] = nlohmann::json::array();
  j["markers"] = nlohmann::json::array();
  j["deleted"] = {{"markers", 0}, {"lines", 0}};
  j["headShots"] = nlohmann::json::array();
  return j;
}

// --- head shots ---

void GameView::DisplayPlayerHeadShots(const Play& play) {
  GameController* controller = GameController::Instance();
  ::kiln::PlayerCardView* cards = PlayerCardView.get();
  if (!controller || !cards) return;
  int shown = 0;
  for (const auto& player : play.PlayersinThePlay.PlayerCardXmls) {
    // Players of other teams are skipped before the limit is tested, so they use up none of the
    // kMaxHeadShots places.
    if (!PC::Contains(player.TeamTricode, controller->TeamPossesionTriCode)) continue;
    if (shown == kMaxHeadShots) break;
    engine::GameObject* card = cards->CopyCard(cards->PlayerCardLeftHome.get());
    if (!card) return;
    engine::Transform& t = card->transform();
    engine::Vec3 world = t.position();
    t.localPosition = {world.x, world.y, 0};
    t.localScale = {2, 2, 2};
    // The holder lays its cards out side by side.
    if (auto* rect = card->GetComponent<engine::ui::RectTransform>()) {
      // The shift is added to the card's own place: 0 for the first card, 150 for the second.
      rect->anchoredPosition.x += kCardStep * static_cast<float>(shown);
    }
    ++shown;
    auto* face = card->GetComponentInChildren<PlayerCard>(true);
    if (face) {
      SetText(face->PlayerShortName, player.ShortName);
      // Pictures load in tasks of their own, so a slow one holds up neither the other cards nor
      // the play.
      StartTask(LoadImageFromURL(player.ImageUrl, face->PlayerImage));
    }
    if (trace_) (*trace_)["headShots"].push_back(player.ShortName);
  }
}

void GameView::GetPlayerHeadShotFromURL(const std::string& url,
                                        engine::Ref<engine::ui::RawImage> img) {
  StartTask(LoadImageFromURL(url, img));
}

engine::Task GameView::LoadImageFromURL(std::string url, engine::Ref<engine::ui::RawImage> img) {
  GameController* controller = GameController::Instance();
  engine::net::Options options;
  options.max_picture_pixels = PictureLimits::kHeadShot;
  // The pixel limit applies even without a controller; with one, its request limits replace the
  // defaults as well.
  if (controller) options = controller->PictureOptions(PictureLimits::kHeadShot);
  auto request = engine::net::GetPicture(url, options);
  co_await request;
  // This catches a failed transfer only. A reply that arrived but could not be read as a picture
  // is caught by the Picture test below.
  if (request.TransportFailed()) {
    engine::Log(request.Error());
    co_return;
  }
  engine::ui::RawImage* image = img.get();
  if (!image) co_return;  // the card went with the next play
  if (!request.Picture()) {
    engine::Log("No head shot could be read from " + url);
    co_return;
  }
  image->SetTexture(request.Picture());
  // Shown only once the picture is in place; after a failed load the image keeps the active state
  // it had.
  image->gameObject()->SetActive(true);
}

// --- the classification ---

float GameView::Gain(const Classification& c, double yards) const {
  // leftRight must be decided before this is called, since 0 leaves the end on the start. With
  // offset 2, a start of -50 and leftRight -1, ten yards give -50 - 20 = -70; negative yards go
  // the other way.
  return WithinReach(static_cast<double>(c.actualYardValue) +
                         static_cast<double>(offset) * c.controller->leftRight * yards,
                     "A play's end");
}

float GameView::WithinReach(double x, const char* what) const {
  // The limit is 150 yards to either side of midfield. The test is done in double so that an
  // absurdly large number from the text is cut before it becomes a float. With offset 2 the reach
  // is 300, so 500 becomes 300 and -500 becomes -300.
  const double reach = 150.0 * std::fabs(static_cast<double>(offset));
  if (x >= -reach && x <= reach) return static_cast<float>(x);
  const double kept = x < 0 ? -reach : reach;
  char text[160];
  std::snprintf(text, sizeof text, "%s at x = %g lies beyond the field's reach; x = %g is used",
                what, x, kept);
  engine::Log(text);
  return static_cast<float>(kept);
}

// White covers an undecided direction, which Kick and Run can have when neither team's code
// matches.
std::string GameView::SideColor(const Classification& c) const {
  if (c.controller->leftRight == -1) return c.controller->HomeTeamColor;
  if (c.controller->leftRight == 1) return c.controller->AwayTeamColor;
  return kWhite;
}

// There is no white case here: Pass sets leftRight to 1 or -1 before it asks.
std::string GameView::TeamColor(const Classification& c) const {
  return c.controller->leftRight == -1 ? c.controller->HomeTeamColor : c.controller->AwayTeamColor;
}

// A curve runs from point A to point B, so both have to be placed before the call. The trace notes
// their world positions, whereas PointState reports local x.
void GameView::DrawCurved(Classification& c, const std::string& color, bool isPass, bool dotted) {
  if (dotted) {
    c.lines->DrawCurvedDottedLine(color, isPass);
  } else {
    c.lines->DrawCurvedLine(color, isPass);
  }
  if (!trace_) return;
  engine::Vec3 a, b;
  if (auto* go = c.lines->PlayPointA.get()) a = go->transform().position();
  if (auto* go = c.lines->PlayPointB.get()) b = go->transform().position();
  (*trace_)["lines"].push_back({{"kind", dotted ? "dotted" : "curved"},
                                {"material", dotted ? "DottedLineMaterial" : "LineMaterial"},
                                {"color", color},
                                {"isPass", isPass},
                                {"start", Vec(a)},
                                {"end", Vec(b)}});
}

// A straight line ends at point C, not B, which is why Run places C for its gain.
void GameView::DrawStraight(Classification& c, const std::string& color, bool deletelater) {
  c.lines->DrawStraightLine(color, deletelater);
  if (!trace_) return;
  engine::Vec3 a, b;
  if (auto* go = c.lines->PlayPointA.get()) a = go->transform().position();
  if (auto* go = c.lines->PlayPointC.get()) b = go->transform().position();
  (*trace_)["lines"].push_back({{"kind", "straight"},
                                {"material", "LineMaterial"},
                                {"color", color},
                                {"deletelater", deletelater},
                                {"start", Vec(a)},
                                {"end", Vec(b)}});
}

// With all set, x and direction are not used. The number removed is the difference between counts
// taken before and after, and it adds up when one play deletes more than once.
void GameView::DeleteChart(Classification& c, bool all, float x, int direction) {
  int markers = ChartCount(*c.lines, "Marker");
  int lines = ChartCount(*c.lines, "Line");
  if (all) {
    c.lines->DeleteAllLines();
  } else {
    c.lines->DeleteLines(x, direction);
  }
  if (!trace_) return;
  nlohmann::json& deleted = (*trace_)["deleted"];
  if (!deleted.is_object()) deleted = {{"markers", 0}, {"lines", 0}};
  deleted["markers"] = deleted.value("markers", 0) + markers - ChartCount(*c.lines, "Marker");
  deleted["lines"] = deleted.value("lines", 0) + lines - ChartCount(*c.lines, "Line");
}

// Copies point C's object and sets it down where another point stands. The parent is set before
// the world position, so the marker lands on the point whatever the parent's own transform is.
void GameView::DropMarker(Classification& c, const engine::Ref<engine::GameObject>& at, bool show) {
  engine::GameObject* templ = c.lines->PlayPointC.get();
  engine::GameObject* point = at.get();
  if (!templ || !point) return;
  engine::World& world = engine::World::Current();
  engine::GameObject* marker = world.Instantiate(templ);
  if (!marker) return;
  if (auto* renderer = marker->GetComponentInChildren<engine::render::RendererComponent>(true)) {
    if (auto material = renderer->material()) material->SetColor("_Color", HexToColor(kWhite));
  }
  marker->name = "Marker";
  marker->tag = "Marker";
  marker->transform().SetParent(&c.lines->transform());
  marker->transform().SetPosition(point->transform().position());
  marker->transform().localScale = {1, 1, 1};
  // With show false nothing is hidden here; the copy stays as Instantiate made it.
  if (show) marker->SetActive(true);
  if (trace_) {
    (*trace_)["markers"].push_back(
        {{"x", marker->transform().localPosition.x}, {"shown", marker->activeSelf()}});
  }
}

// Needs actualYardValue and leftRight. For "3-7" at x = -20 with offset 2 and leftRight 1, the
// first-down line goes to -20 + 14 = -6. A play without a down leaves that line where it was.
void GameView::StartThePlay(Classification& c, const Play& play) {
  if (!play.Down.empty()) {
    const std::int64_t d = PC::YardsToGo(play.Down);
    if (YardLine* down_line = DownYardLine.get()) {
      down_line->transform().localPosition.x = WithinReach(
          static_cast<double>(c.actualYardValue) +
              static_cast<double>(offset) * static_cast<double>(d) * c.controller->leftRight,
          "The first-down line");
      down_line->AnimateDownLine();
    }
  }
  PlaceAt(c.lines->PlayPointA, c.actualYardValue);
  if (PointA* a = PointOf(*c.lines)) a->Reset();
}

// Called after the yards banner, which it replaces.
void GameView::TouchdownCheck(Classification& c) {
  if (!PC::Contains(c.description, "TOUCHDOWN")) return;
  Banner("TOUCHDOWN!");
  Show(c.controller->leftRight == -1 ? c.lines->TouchDownLeft : c.lines->TouchDownRight);
}

// Gives plays without a usable length a visible line. Point B goes 20 units ahead, not 20 yards,
// so from x = 10 with leftRight -1 it stands at -10. Drawing the line is left to the caller.
void GameView::ShortSegment(Classification& c, const std::string& banner) {
  Banner(banner);
  Show(c.lines->PlayPointA);
  PlaceAt(c.lines->PlayPointB,
          WithinReach(c.actualYardValue + 20.0 * c.controller->leftRight, "A short segment"));
}

// Ends Pass and Run. The direction stored here is what PruneChart reads at the next play.
void GameView::MoveLineOfScrimmage(Classification& c) {
  if (YardLine* line = ScrimmageYardLine.get()) {
    line->transform().localPosition.x = c.actualYardValue;
    line->AnimateScrimmageLine();
  }
  lastLeftRight = c.controller->leftRight;
}

void GameView::Spot(Classification& c, const Play& play, std::int64_t* yard, std::string* team) {
  // The last play's direction must not leak into this one. Kick, Pass and Run decide it anew,
  // while a turnover or an unlisted type leaves it at 0.
  c.controller->leftRight = 0;
  PC::Spot spot = PC::ReadSpot(play.Start);
  *yard = spot.yard;
  *team = spot.team;
  const double n = static_cast<double>(spot.yard);
  if (spot.team == c.controller->AwayTeamTriCode) {
    // The two teams' yard lines count from opposite ends. With offset 2, half the field is 100, so
    // the away team's 25 lies at 50 - 100 = -50 and the home team's 25 at 100 - 50 = 50.
    c.actualYardValue = WithinReach(offset * n - fityyardsoffset, "The spot");
  } else if (spot.team == c.controller->HomeTeamTriCode) {
    c.actualYardValue = WithinReach(fityyardsoffset - offset * n, "The spot");
  } else {
    // A spot that names neither team goes to midfield.
    c.actualYardValue = 0;
  }
}

void GameView::PruneChart(Classification& c) {
  if (lastLeftRight != 0 && lastYardValue != 0) {
    // Home attacks toward -x, so a larger x means lost ground. A last spot of -20 and a new one of
    // -8 cut the chart at -8; the away case mirrors this. A last spot or direction of 0 skips the
    // comparison.
    if (lastLeftRight == -1 && lastYardValue < c.actualYardValue) {
      DeleteChart(c, false, c.actualYardValue, -1);
    } else if (lastLeftRight == 1 && lastYardValue > c.actualYardValue) {
      DeleteChart(c, false, c.actualYardValue, 1);
    }
  }
  // Stored even when nothing was pruned, because the next play compares with this spot.
  lastYardValue = c.actualYardValue;
}

// Sets a banner only: no point is moved and no line drawn.
void GameView::Turnover(Classification& c) {
  if (PC::Contains(PC::Lower(c.description), "intercepted")) Banner("INTERCEPTED!");
}

// Handles kickoffs, punts and kicks at the uprights. The numbered steps are not exclusive: a later
// match replaces an earlier banner and may move point B again, so their order decides the final
// picture.
void GameView::Kick(Classification& c, const Play& play, std::int64_t yard,
                    const std::string& team) {
  GameController& gc = *c.controller;
  ::kiln::PlayLine& lines = *c.lines;
  const std::string& text = c.description;
  // A kick without a down from a 35 yard line counts as a kickoff. Its direction comes from the
  // team named in the spot; for other kicks it comes from the team in possession.
  const bool kickoff = PC::Trim(play.Down).empty() && yard == 35;

  // 1. Direction.
  const std::string& side = kickoff ? team : gc.TeamPossesionTriCode;
  if (side == gc.HomeTeamTriCode) {
    gc.leftRight = -1;
  } else if (side == gc.AwayTeamTriCode) {
    gc.leftRight = 1;
  } else {
    gc.leftRight = 0;
  }

  // 2. The start point.
  PlaceAt(lines.PlayPointA, c.actualYardValue);
  PointA* point_a = PointOf(lines);
  if (point_a) point_a->Reset();
  Show(lines.PlayPointA);
  std::string color = kWhite;

  // The common ending of the kicks. Point B and leftRight must be final by now, since the colour
  // and the line come from them. Clearing happens before drawing, or the new line would be deleted
  // too.
  auto land = [&](const std::string& banner, bool dotted, bool clear) {
    Banner(banner);
    Show(lines.PlayPointB);
    color = SideColor(c);
    if (clear) DeleteChart(c, true, 0, 0);
    DrawCurved(c, color, false, dotted);
  };

  // 3. Kick to a yard line.
  if (auto match = PC::FirstMatch(PC::Pattern::kKickToYardLine, text)) {
    engine::Log("match found!");
    // Of the matched words, the first is the distance and the fourth the code of the team on whose
    // side the ball lands.
    auto parts = PC::Split(*match);
    const std::int64_t k = PC::ToInt(PC::Part(parts, 0), "the kick's distance");
    std::string landing = PC::Part(parts, 3);
    bool p = PC::Matches(landing, gc.TeamPossesionTriCode, gc.GSISTriCodeMapping);
    bool h = PC::Matches(landing, gc.HomeTeamTriCode, gc.GSISTriCodeMapping);
    // Replaces the direction from step 1. If the landing side is both the possessing team's and
    // home's, or neither's, home has the ball and the kick goes toward -x. If just one holds, the
    // away team has it. Gain needs this result on the next line.
    gc.leftRight = p == h ? -1 : 1;
    PlaceAt(lines.PlayPointB, Gain(c, static_cast<double>(k)));
    land(std::to_string(k) + " YARD KICK", false, false);
    DropMarker(c, lines.PlayPointB, false);
  }

  // 4. Kick from a spot, and 5. punt to a yard line.
  auto kick_from = [&](const std::string& matched) {
    // Here the distance is the second word, not the first as in step 3.
    auto parts = PC::Split(matched);
    const std::int64_t k = PC::ToInt(PC::Part(parts, 1), "the kick's distance");
    const float end = Gain(c, static_cast<double>(k));
    PlaceAt(lines.PlayPointB, end);
    PlaceAt(lines.lastPlayPointB, end);
    land(std::to_string(k) + " YARD KICK", false, false);
    if (point_a) point_a->SetColor(color);
    DropMarker(c, lines.PlayPointB, false);
  };
  if (auto match = PC::FirstMatch(PC::Pattern::kKickFromSpot, text)) kick_from(*match);
  // Changes only the banner; a line drawn by the step before it stays.
  if (PC::Contains(text, "kicks") && kickoff) Banner("KICKOFF");
  if (auto match = PC::FirstMatch(PC::Pattern::kPuntToYardLine, text)) {
    engine::Log("match found!");
    kick_from(*match);
  }

  // 6. Punt into the end zone; 7. and 8. kicks through the uprights.
  const float end_x = 100.0f * static_cast<float>(gc.leftRight);
  // end_x is taken after step 3, which may have changed the direction. Kicks through the uprights
  // end high, at y = 18, while the end zone punt keeps the -2 of the other points. The colour is
  // read after land because land sets it.
  auto to_end = [&](engine::Vec3 end, const std::string& banner, bool clear) {
    PlaceAt(lines.PlayPointB, end);
    land(banner, false, clear);
    if (point_a) point_a->SetColor(color);
    DropMarker(c, lines.PlayPointB, false);
  };
  if (auto match = PC::FirstMatch(PC::Pattern::kPuntToEndZone, text)) {
    engine::Log("match found!");
    const std::int64_t k = PC::ToInt(PC::Part(PC::Split(*match), 1), "the punt's distance");
    to_end({end_x, -2, 10}, std::to_string(k) + " YARD KICK", false);
  }
  if (PC::Contains(text, "extra point is GOOD")) {
    // The chart is cleared first, so this kick's line and marker are drawn onto an empty one.
    to_end({end_x, 18, 10}, "EXTRA POINT GOOD", true);
  }
  if (PC::Contains(text, "field goal is GOOD")) to_end({end_x, 18, 10}, "FIELD GOAL", false);

  // 9. Missed field goal.
  if (PC::Contains(PC::Lower(text), "field goal is no good")) {
    // The distance in the text is not read: a miss is drawn 30 yards long, 60 units at offset 2,
    // and dotted.
    PlaceAt(lines.PlayPointB, Gain(c, 30));
    land("FIELD GOAL NO GOOD", true, false);
    if (point_a) point_a->SetColor(color);
    DropMarker(c, lines.PlayPointB, false);
  }

  // 10. A kick moves neither yard line.
  lastLeftRight = gc.leftRight;
}

void GameView::Pass(Classification& c, const Play& play) {
  GameController& gc = *c.controller;
  ::kiln::PlayLine& lines = *c.lines;
  const std::string& text = c.description;
  // Whatever is not exactly the away code counts as home, so the direction is never 0 in a pass.
  // StartThePlay needs it for the first-down line.
  gc.leftRight = play.TeamPos == gc.AwayTeamTriCode ? 1 : -1;
  StartThePlay(c, play);
  PointA* point_a = PointOf(lines);

  // A gain does not end the method. A text with both a gain and a penalty draws the gain, then
  // moves point B for a second, short line and ends with the banner PENALTY.
  if (auto match = PC::FirstMatch(PC::Pattern::kGain, text)) {
    const std::int64_t g = PC::ToInt(PC::Part(PC::Split(*match), 1), "the pass's gain");
    const float end = Gain(c, static_cast<double>(g));
    PlaceAt(lines.PlayPointB, end);
    PlaceAt(lines.lastPlayPointB, end);
    Banner(PC::Magnitude(g) + " YARD PASS");
    TouchdownCheck(c);
    Show(lines.PlayPointA);
    Show(lines.PlayPointB);
    std::string color = TeamColor(c);
    DrawCurved(c, color, true, false);
    if (point_a) point_a->SetColor(color);
    // Passes and runs mark where they began; kicks mark where they end.
    DropMarker(c, lines.PlayPointA, true);
  }

  std::string color = TeamColor(c);
  if (point_a) {
    // Repeats the colouring after a gain, but is the only one for a pass without a gain.
    point_a->Reset();
    point_a->SetColor(color);
  }
  if (PC::Contains(text, "incomplete")) {
    ShortSegment(c, "PASS INCOMPLETE");
    DrawCurved(c, color, false, true);
    Show(lines.PlayPointB);
  }
  // A penalty takes precedence over "no gain", so a text with both gets one segment for them, not
  // two.
  if (PC::Contains(PC::Lower(text), "penalty")) {
    ShortSegment(c, "PENALTY");
    DrawCurved(c, color, false, false);
    Show(lines.PlayPointB);
  } else if (PC::Contains(text, "no gain")) {
    ShortSegment(c, "NO GAIN");
    DrawCurved(c, color, false, false);
    Show(lines.PlayPointB);
  }
  MoveLineOfScrimmage(c);
}

void GameView::Run(Classification& c, const Play& play) {
  GameController& gc = *c.controller;
  ::kiln::PlayLine& lines = *c.lines;
  const std::string& text = c.description;
  // Codes are compared through the mapping here. If neither team matches, leftRight stays 0 from
  // Spot: the end then falls on the start and the colour is white.
  if (PC::Matches(play.TeamPos, gc.AwayTeamTriCode, gc.GSISTriCodeMapping)) {
    gc.leftRight = 1;
  } else if (PC::Matches(play.TeamPos, gc.HomeTeamTriCode, gc.GSISTriCodeMapping)) {
    gc.leftRight = -1;
  }
  StartThePlay(c, play);
  std::string color = kWhite;
  PointA* point_a = PointOf(lines);

  if (auto match = PC::FirstMatch(PC::Pattern::kGain, text)) {
    const std::int64_t g = PC::ToInt(PC::Part(PC::Split(*match), 1), "the run's gain");
    const float end = Gain(c, static_cast<double>(g));
    PlaceAt(lines.PlayPointC, end);
    PlaceAt(lines.lastPlayPointB, end);
    // The minus is put back in front of the magnitude, so a loss of 4 reads "-4 YARD RUN".
    Banner((g < 0 ? "-" : "") + PC::Magnitude(g) + " YARD RUN");
    color = SideColor(c);
    if (point_a) point_a->SetColor(color);
    TouchdownCheck(c);
    Show(lines.PlayPointA);
    Show(lines.PlayPointC);
    DropMarker(c, lines.PlayPointA, true);
    // A gain of 0 has no length to draw, but its points and marker are already on the field.
    if (g != 0) {
      bool marked = false;
      if (PC::Contains(text, "sacked")) {
        Banner("SACK");
        marked = true;
      }
      DrawStraight(c, color, marked);
    }
  }
  if (PC::Contains(text, "no gain")) Banner("NO GAIN");
  if (PC::Contains(PC::Lower(text), "penalty")) {
    ShortSegment(c, "PENALTY");
    // The colour is the side's own if a gain matched above, and still white otherwise.
    DrawCurved(c, color, false, false);
    Show(lines.PlayPointB);
  }
  MoveLineOfScrimmage(c);
}

engine::Task GameView::ReadPlayTypes(PlayRef play) {
  Classification c;
  c.controller = GameController::Instance();
  c.lines = PlayLine.get();
  c.description = play->Description;
  // Without lines to draw on, only the classification is skipped; the head shots below still run.
  if (!c.controller || !c.lines) {
    engine::Log("No controller or play lines; the play is not classified");
  } else {
    std::int64_t yard = 0;
    std::string team;
    // The order is fixed: Spot finds where the play starts, PruneChart compares that with the
    // previous spot, and only then does a handler draw, so the pruning cannot touch this play's
    // line.
    Spot(c, *play, &yard, &team);
    PruneChart(c);
    const std::string& type = play->Type;
    // Each kind is known by long and short type names. A type in none of the lists draws nothing,
    // though its spot has been stored for the next comparison.
    if (type == "TO" || type == "TURNOVER" || type == "T") {
      Turnover(c);
    } else if (type == "KICK" || type == "K") {
      Kick(c, *play, yard, team);
    } else if (type == "PASS" || type == "P") {
      Pass(c, *play);
    } else if (type == "R" || type == "RUSH") {
      Run(c, *play);
    }
    if (trace_) (*trace_)["actualYardValue"] = c.actualYardValue;
  }
  // Runs while trace_ is still set, so the names shown go into this play's record.
  DisplayPlayerHeadShots(*play);
  co_await engine::NextFrame();
}

}  // namespace kiln
