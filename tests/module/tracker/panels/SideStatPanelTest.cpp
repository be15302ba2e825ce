// The side statistics: the slide in and out, the analytics of every click, the rows built
// from the box score once the panel has arrived, the pre-game list, and what a failure
// leaves in place.

#include <string>
#include <vector>

#include "engine/net/Request.h"
#include "engine/ui/Image.h"
#include "module/common/HexToColor.h"
#include "module/tracker/panels/StatCard.h"
#include "tests/module/tracker/panels/PanelsTestSupport.h"

namespace kiln::test {
namespace {

constexpr char kStats[] =
    "<Stats><Stat Name=\"TOTAL YARDS\" Home=\"22\" HomeValue=\"22\" Away=\"7\" AwayValue=\"7\" "
    "Max=\"29\"/><Stat Name=\"RUSHING\" Home=\"4 att\" HomeValue=\"12\" Away=\"2 att\" "
    "AwayValue=\"40\" Max=\"30\"/></Stats><Stats><Stat Name=\"PASS 1ST DOWNS\" Home=\"1\" "
    "HomeValue=\"1\" Away=\"0\" AwayValue=\"0\" Max=\"1\"/><Stat Name=\"PENALTY 1ST DOWNS\" "
    "Home=\"0\" HomeValue=\" 0 \" Away=\"0\" AwayValue=\"0\" Max=\"0\"/></Stats><Stats>"
    "<Stat Name=\"PASSING\" Home=\"14/20\" HomeValue=\"216\" Away=\"9/15\" AwayValue=\"120\" "
    "Max=\"336\"/><Stat Name=\"RUSH 1ST DOWNS\" Home=\"3\" HomeValue=\"3\" Away=\"1\" "
    "AwayValue=\"1\" Max=\"4\"/><Stat Name=\"THIRD DOWNS\" Home=\"5-8\" HomeValue=\"5\" "
    "Away=\"1-5\" AwayValue=\"1\" Max=\"6\"/><Stat Name=\"POSSESSION\" Home=\"31:20\" "
    "HomeValue=\"1880\" Away=\"28:40\" AwayValue=\"1720\" Max=\"3600\"/></Stats>";
// One row per statistic above.
constexpr std::size_t kRows = 8;
constexpr char kClick[] =
    "[NativeAnalytics] Calling qxAnalyticsTrackCustomWithResource: AR_BUTTON_CLICK, STATS, "
    "AR_GAMETRACKER, ";

class SideStatPanelTest : public PanelsTest {
 protected:
  // The box score with `stats` in place of the fixture's statistics.
  static std::string WithStats(const std::string& stats, const std::string& state = "INPROGRESS",
                               const std::string& clock = "10:00") {
    std::string box = BoxXml(state, clock);
    const auto from = box.find("<Stats>");
    const auto to = box.find("</Stats>") + 8;
    return box.replace(from, to - from, stats);
  }
  void SetUp() override {
    server.Set(BoxPath(), WithStats(kStats));
    Load();
    ASSERT_TRUE(StepUntil([this] { return !controller->AwayTeamColor.empty() && boxes > 0; }));
    panel = side->StatsPanel->GetComponent<engine::ui::RectTransform>();
    button = side->StatsButton->GetComponent<engine::ui::RectTransform>();
    content = side->StatScrollContent.get();
  }
  std::vector<StatCard*> Rows() {
    std::vector<StatCard*> rows;
    for (engine::Transform* child : content->transform().children()) {
      if (!child->gameObject()->destroying())
        rows.push_back(child->gameObject()->GetComponent<StatCard>());
    }
    return rows;
  }
  // A click, the slide, and the download that follows an opening.
  void ClickAndWait() {
    const int downloads = server.Count(BoxPath());
    const bool opening = panel->anchoredPosition.x > 0;
    side->ClickStatsButton();
    StepSeconds(0.55);
    if (opening) {
      ASSERT_TRUE(StepUntil([&] { return server.Count(BoxPath()) > downloads; }));
      // The answer is handed over at a frame start, however long the machine takes.
      ASSERT_TRUE(StepUntil([] { return engine::net::RunningRequests() == 0; }, 3000));
    }
    StepSeconds(0.2);
  }
  engine::Vec2 Button() const { return button->anchoredPosition; }

  engine::ui::RectTransform* panel = nullptr;
  engine::ui::RectTransform* button = nullptr;
  engine::GameObject* content = nullptr;
};

TEST_F(SideStatPanelTest, SlidesInBuildsOneRowPerStatisticAndSlidesOut) {
  const float closed = panel->anchoredPosition.x;
  ASSERT_GT(closed, 0);
  ClickAndWait();
  EXPECT_FLOAT_EQ(panel->anchoredPosition.x, -closed);
  EXPECT_FLOAT_EQ(panel->anchoredPosition.y, 0);
  EXPECT_FLOAT_EQ(Button().x, -328);
  EXPECT_FLOAT_EQ(Button().y, 240);
  EXPECT_EQ(Text(side->HomeTriCodeText), "KC");
  EXPECT_EQ(Text(side->AwayTriCodeText), "TEN");

  struct Row {
    const char* heading;
    const char* home;
    const char* away;
    float home_fill;
    float away_fill;
  };
  const Row expected[] = {
      {"TOTAL YARDS", "22", "7", 22 / 29.0f, 7 / 29.0f},
      // Rushing and passing show their numbers, not the display texts.
      {"RUSHING", "12", "40", 0.4f, 1.0f},
      {"PASSING 1ST DOWNS", "1", "0", 1.0f, 0.0f},
      // 0 of 0 draws an empty bar.
      {"1ST DOWNS FROM PENALTIES", "0", "0", 0.0f, 0.0f},
      {"PASSING", "216", "120", 216 / 336.0f, 120 / 336.0f},
      {"RUSHING 1ST DOWNS", "3", "1", 0.75f, 0.25f},
      // The others show the feed's display texts; the bars follow the numbers.
      {"THIRD DOWNS", "5-8", "1-5", 5 / 6.0f, 1 / 6.0f},
      {"POSSESSION", "31:20", "28:40", 1880 / 3600.0f, 1720 / 3600.0f},
  };
  const std::vector<StatCard*> rows = Rows();
  ASSERT_EQ(rows.size(), std::size(expected));
  const engine::Color home = HexToColor("E31837");
  const engine::Color away = HexToColor("4B92DB");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].heading);
    ASSERT_NE(rows[i], nullptr);
    EXPECT_EQ(Text(rows[i]->StatHeadingText), expected[i].heading);
    EXPECT_EQ(Text(rows[i]->HomeStatText), expected[i].home);
    EXPECT_EQ(Text(rows[i]->AwayStatText), expected[i].away);
    EXPECT_FLOAT_EQ(rows[i]->HomeGraphic->fillAmount(), expected[i].home_fill);
    EXPECT_FLOAT_EQ(rows[i]->AwayGraphic->fillAmount(), expected[i].away_fill);
    EXPECT_EQ(rows[i]->HomeGraphic->color, home);
    EXPECT_EQ(rows[i]->AwayGraphic->color, away);
  }
  EXPECT_FLOAT_EQ(content->GetComponent<engine::ui::RectTransform>()->anchoredPosition.y, -611);

  // Closing keeps the rows; the button goes back down and in.
  ClickAndWait();
  EXPECT_FLOAT_EQ(panel->anchoredPosition.x, closed);
  EXPECT_FLOAT_EQ(Button().x, -371);
  EXPECT_FLOAT_EQ(Button().y, 16.39f);
  EXPECT_EQ(Rows().size(), kRows);
  // The close control does nothing to a closed panel, and reports nothing.
  side->CloseStatsPanel();
  StepSeconds(0.6);
  EXPECT_FLOAT_EQ(panel->anchoredPosition.x, closed);
  EXPECT_EQ(LogCount(kClick), 2);

  // Each opening downloads again and replaces the rows.
  const int downloads = server.Count(BoxPath());
  ClickAndWait();
  EXPECT_EQ(server.Count(BoxPath()), downloads + 1);
  EXPECT_EQ(Rows().size(), kRows);
  EXPECT_EQ(LogCount(kClick), 3);
}

TEST_F(SideStatPanelTest, AnOpenPanelFollowsTheGameAndClosesAtTheFinal) {
  ClickAndWait();
  ASSERT_EQ(Rows().size(), kRows);
  auto* list = content->GetComponent<engine::ui::RectTransform>();
  list->anchoredPosition.y = 55;  // the user has scrolled
  auto next_box = [this] {
    const int before = boxes;
    ASSERT_TRUE(StepUntil([&] { return boxes > before; }, 900));
    Step(2);
  };

  // The same statistics with new numbers: the rows change in place, the list stays put.
  std::string later = kStats;
  const std::string was = "Home=\"22\" HomeValue=\"22\"";
  later.replace(later.find(was), was.size(), "Home=\"61\" HomeValue=\"61\"");
  server.Set(BoxPath(), WithStats(later));
  next_box();
  ASSERT_EQ(Rows().size(), kRows);
  EXPECT_EQ(Text(Rows()[0]->HomeStatText), "61");
  EXPECT_FLOAT_EQ(Rows()[0]->HomeGraphic->fillAmount(), 1.0f);
  EXPECT_FLOAT_EQ(list->anchoredPosition.y, 55);

  // A statistic more: the list is built again from its top.
  server.Set(BoxPath(),
             WithStats(later + "<Stats><Stat Name=\"TURNOVERS\" Home=\"1\" HomeValue=\"1\" "
                               "Away=\"0\" AwayValue=\"0\" Max=\"1\"/></Stats>"));
  next_box();
  EXPECT_EQ(Rows().size(), kRows + 1);
  EXPECT_FLOAT_EQ(list->anchoredPosition.y, -611);

  // The final: the post-game screen shows and the panel under it slides out.
  server.Set(BoxPath(), WithStats(kStats, "FINAL"));
  next_box();
  StepSeconds(0.6);
  EXPECT_TRUE(Shown("PanelsCanvas/PostGameScreen"));
  EXPECT_GT(panel->anchoredPosition.x, 0);

  // A closed panel is left as it is.
  server.Set(BoxPath(), WithStats(later, "FINAL"));
  next_box();
  EXPECT_EQ(Text(Rows()[0]->HomeStatText), "22");
}

TEST_F(SideStatPanelTest, CloseLeavesALowButtonInPlaceAndACentredPanelDoesNotMove) {
  ClickAndWait();
  button->anchoredPosition.y = 99;
  side->CloseStatsPanel();
  StepSeconds(0.6);
  EXPECT_FLOAT_EQ(Button().x, -328);
  EXPECT_FLOAT_EQ(Button().y, 16.39f);
  EXPECT_GT(panel->anchoredPosition.x, 0);

  // A panel at 0 is neither open nor closed: the click is reported and nothing moves.
  panel->anchoredPosition.x = 0;
  side->ClickStatsButton();
  StepSeconds(0.6);
  EXPECT_FLOAT_EQ(panel->anchoredPosition.x, 0);
  EXPECT_FLOAT_EQ(Button().y, 16.39f);
  EXPECT_EQ(LogCount(kClick), 2);  // the close control is no click of the stats button
}

TEST_F(SideStatPanelTest, BeforeTheGameTheListShowsTheCodesOnly) {
  server.Set(BoxPath(), WithStats(kStats, "PREGAME"));
  controller->gameState = GameController::PREGAME;
  ClickAndWait();
  EXPECT_EQ(Text(side->HomeTriCodeText), "KC");
  EXPECT_EQ(Text(side->AwayTriCodeText), "TEN");
  EXPECT_TRUE(Rows().empty());
}

TEST_F(SideStatPanelTest, AFailureLeavesWhatWasBuiltBeforeIt) {
  ClickAndWait();
  ASSERT_EQ(Rows().size(), kRows);
  ClickAndWait();  // closed, with the rows of the first opening

  // The download or the document fails: the old rows stay.
  for (const char* fault : {"status", "no clock"}) {
    SCOPED_TRACE(fault);
    log.Clear();
    if (std::string(fault) == "status") {
      server.SetFault(BoxPath(), FeedServer::Fault::kStatus500);
    } else {
      server.ClearFaults();
      server.Set(BoxPath(), WithStats(kStats, "INPROGRESS", ""));
    }
    ClickAndWait();
    EXPECT_GE(LogCount("ERORRRRRR!!!"), 1);
    EXPECT_EQ(Rows().size(), kRows);
    EXPECT_EQ(Text(Rows()[1]->HomeStatText), "12");
    ClickAndWait();
  }

  // A statistic with a bad number: the rows before it are whole, its own row has what came
  // before the number, and nothing after it is built; the list stays where it was.
  server.Set(
      BoxPath(),
      WithStats("<Stats><Stat Name=\"TOTAL YARDS\" Home=\"22\" HomeValue=\"22\" Away=\"7\" "
                "AwayValue=\"7\" Max=\"29\"/><Stat Name=\"PASSING\" Home=\"9\" HomeValue=\"9\" "
                "Away=\"x\" AwayValue=\"x\" Max=\"18\"/><Stat Name=\"RUSHING\" Home=\"1\" "
                "HomeValue=\"1\" Away=\"1\" AwayValue=\"1\" Max=\"2\"/></Stats>"));
  content->GetComponent<engine::ui::RectTransform>()->anchoredPosition.y = 55;
  log.Clear();
  ClickAndWait();
  EXPECT_EQ(LogCount("ERORRRRRR!!!"), 1);
  const std::vector<StatCard*> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FLOAT_EQ(rows[0]->AwayGraphic->fillAmount(), 7 / 29.0f);
  EXPECT_EQ(Text(rows[1]->StatHeadingText), "PASSING");
  EXPECT_EQ(Text(rows[1]->AwayStatText), "x");
  EXPECT_FLOAT_EQ(rows[1]->HomeGraphic->fillAmount(), 0.5f);
  EXPECT_EQ(rows[1]->HomeGraphic->color, HexToColor("E31837"));
  EXPECT_FLOAT_EQ(rows[1]->AwayGraphic->fillAmount(), 0.0f);  // as the template has it
  EXPECT_NE(rows[1]->AwayGraphic->color, HexToColor("4B92DB"));
  EXPECT_FLOAT_EQ(content->GetComponent<engine::ui::RectTransform>()->anchoredPosition.y, 55);
}

}  // namespace
}  // namespace kiln::test
