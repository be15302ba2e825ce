// The pre-game screen (kick-off time in the device's culture, helmets fetched until one
// has arrived, what clearing keeps) and the post-game screen with its way to the game
// centre.

#include <string>

#include "engine/net/Request.h"
#include "engine/text/Culture.h"
#include "engine/ui/Button.h"
#include "tests/module/tracker/panels/PanelsTestSupport.h"
#include "tests/support/TrackerPanels.h"

namespace kiln::test {
namespace {

class ScreensTest : public PanelsTest {
 protected:
  ~ScreensTest() override { engine::text::Culture::SetDeviceLocale(""); }
  int HelmetRequests() const {
    return server.Count(std::string(kHelmets) + "AWAY/TEN_AWAY.png") +
           server.Count(std::string(kHelmets) + "HOME/KC_HOME.png");
  }
  // A pre-game box score, then frames until both helmet requests of it are answered.
  // A pre-game box score; with `fetching`, waits for the helmet downloads it starts.
  void PreGameBox(bool fetching = true, const std::string& timestamp = "2018-01-06T16:35:00") {
    const int before = HelmetRequests();
    fetching = fetching && pre->imageDownloadcount == 0;
    auto box = Box("PREGAME");
    box->Timestamp = timestamp;
    header->OnBoxScoreDataAvailable(box);
    if (fetching) {
      ASSERT_TRUE(StepUntil([&] { return HelmetRequests() == before + 2; }));
      // Both answers in, decoded and handed over, however busy the machine is.
      ASSERT_TRUE(StepUntil([] { return engine::net::RunningRequests() == 0; }, 3000));
      StepSeconds(0.2);
    }
  }
};

TEST_F(ScreensTest, KickOffTimeIsWrittenInTheDevicesCulture) {
  struct Case {
    const char* locale;
    const char* timestamp;
    const char* shown;
  };
  const Case cases[] = {
      {"en_US", "2019-09-08T15:25:00", "SUN 9/8 3:25 PM"},
      {"en_US.UTF-8", "2018-01-06T09:05:00", "SAT 1/6 9:05 AM"},
      {"en_GB", "2019-09-08T15:25:00", "SUN 9/8 15:25"},
      {"de_DE", "2019-09-08T15:25:00", "SO. 9/8 15:25"},
      {"de_DE", "08.09.2019, 15:25", "SO. 9/8 15:25"},
      {"fr_FR", "2018-01-06T09:05:00", "SAM. 1/6 09:05"},
      {"en_US", "", ""},
      {"en_US", "after the anthem", ""},
  };
  for (const Case& c : cases) {
    engine::text::Culture::SetDeviceLocale(c.locale);
    EXPECT_EQ(PreGameState::KickoffText(c.timestamp), c.shown) << c.locale << " " << c.timestamp;
  }
}

TEST_F(ScreensTest, AnUnreadableKickOffTimeCostsOnlyItsOwnLine) {
  engine::text::Culture::SetDeviceLocale("en_US");
  server.Remove(BoxPath());  // the poll delivers no box score of its own
  Load();
  ASSERT_TRUE(StepUntil([this] { return controller->HomeTeamTriCode == "KC"; }));
  pre->TimeStampText->text = "SAT 1/6 4:35 PM";
  PreGameBox(true, "soon");
  EXPECT_EQ(LogCount("The kick-off time 'soon' is not a date"), 1);
  EXPECT_EQ(Text(pre->TimeStampText), "");
  EXPECT_EQ(Text(pre->WeekText), "WC");
  EXPECT_EQ(Text(pre->PreGameVenueText), "Arrowhead Stadium");  // as the feed writes it
  EXPECT_EQ(Text(pre->HomeRecordText), "10-6");
  EXPECT_EQ(Text(pre->AwayFullNameText), "Tennessee  (9-7)\n<b>Titans</b>");
  EXPECT_EQ(HelmetRequests(), 2);
  // The box score went on to the loading screen.
  Loading(*controller)->canvasGroup->alpha = 1;
  server.Set(BoxPath(), BoxXml("PREGAME"));
  ASSERT_TRUE(StepUntil([this] { return boxes > 0; }, 800));
  StepSeconds(0.5);
  EXPECT_EQ(Loading(*controller)->canvasGroup->alpha, 0.0f);
  EXPECT_EQ(Text(pre->TimeStampText), PreGameState::KickoffText("2018-01-06T21:41:12Z"));
  EXPECT_NE(Text(pre->TimeStampText), "");
}

TEST_F(ScreensTest, HelmetsAreFetchedUntilOneHasArrivedAndClearingKeepsThem) {
  server.Remove(BoxPath());
  Load();
  ASSERT_TRUE(StepUntil([this] { return controller->HomeTeamTriCode == "KC"; }));
  // Neither is there: later pre-game box scores ask for both again, once the back-off
  // (5 s after the first failure, then 10 s) has passed.
  PreGameBox();
  PreGameBox(/*fetching=*/false);
  EXPECT_EQ(HelmetRequests(), 2) << "too soon after the failure";
  StepSeconds(5);
  PreGameBox();
  EXPECT_EQ(HelmetRequests(), 4);
  EXPECT_EQ(pre->imageDownloadcount, 0);
  EXPECT_FALSE(Shown("PanelsCanvas/PreGameScreen/Content/HomeHelmetImage"));

  // One arrives: from then on neither is fetched again, even the one still missing.
  server.Set(std::string(kHelmets) + "HOME/KC_HOME.png", kPng);
  StepSeconds(10);
  PreGameBox();
  EXPECT_EQ(HelmetRequests(), 6);
  EXPECT_EQ(pre->imageDownloadcount, 1);
  EXPECT_TRUE(Shown("PanelsCanvas/PreGameScreen/Content/HomeHelmetImage"));
  EXPECT_FALSE(Shown("PanelsCanvas/PreGameScreen/Content/AwayHelmetImage"));
  server.Set(std::string(kHelmets) + "AWAY/TEN_AWAY.png", kPng);
  PreGameBox();
  StepSeconds(0.5);
  EXPECT_EQ(HelmetRequests(), 6);

  pre->ClearBoxData();
  EXPECT_EQ(Text(pre->WeekText), "");
  EXPECT_EQ(Text(pre->PreGameVenueText), "");
  EXPECT_EQ(Text(pre->TimeStampText), "");
  EXPECT_EQ(Text(pre->HomeRecordText), "10-6");
  EXPECT_EQ(Text(pre->HomeFullNameText), "Kansas City  (10-6)\n<b>Chiefs</b>");
  EXPECT_TRUE(pre->HomeHelmetImage->texture.picture);
  EXPECT_TRUE(Shown("PanelsCanvas/PreGameScreen/Content/HomeHelmetImage"));
}

TEST_F(ScreensTest, PostGameShowsTheFinalAsWrittenAndLeadsToTheGameCentre) {
  Load();
  EXPECT_FALSE(Shown("PanelsCanvas/PostGameScreen/GameCenterButton"));
  auto box = Box("FINAL/OT");
  box->Home.Score = "24";
  box->Away.Score = "21";
  header->OnBoxScoreDataAvailable(box);
  EXPECT_EQ(Text(post->GameVenueText), "Arrowhead Stadium");
  EXPECT_EQ(Text(post->GameStateText), "FINAL/OT");
  EXPECT_EQ(Text(post->HomeScoreText), "24");
  EXPECT_EQ(Text(post->AwayScoreText), "21");
  EXPECT_EQ(Text(post->HomeRecordText), "10-6");
  EXPECT_EQ(Text(post->AwayRecordText), "9-7");
  EXPECT_EQ(Text(post->HomeFullNameText), "Kansas City  (10-6)\n<b>Chiefs</b>");
  EXPECT_EQ(Text(post->AwayFullNameText), "Tennessee  (9-7)\n<b>Titans</b>");
  ASSERT_TRUE(Shown("PanelsCanvas/PostGameScreen/GameCenterButton"));

  engine::host::AttachBridge(&bridge);
  W().FindAnyByPath("PanelsCanvas/PostGameScreen/GameCenterButton")
      ->GetComponent<engine::ui::Button>()
      ->Press();
  bool opened = false;
  for (const auto& call : bridge.calls) {
    opened = opened || call.find("GT_GAME_CENTER?id=G1") != std::string::npos;
  }
  EXPECT_TRUE(opened);
  EXPECT_TRUE(log.Contains("QuitToGameCenter"));
}

}  // namespace
}  // namespace kiln::test
