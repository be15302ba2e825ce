// The header against the feed through a whole recorded game in live mode: kiln-feed (in
// process, one row at a time) is moved through the game, and at each point the header shows
// what the box score of that moment says; at the end the post-game screen shows the final.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/settings/SharedSettings.h"
#include "engine/text/Culture.h"
#include "engine/text/DateTime.h"
#include "engine/xml/Document.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/common/FormatTeamTitle.h"
#include "module/launch/LaunchSettings.h"
#include "module/tracker/feeds/BoxScoreDocument.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/panels/PostGameState.h"
#include "module/tracker/panels/TopGameInfoPanel.h"
#include "services/kiln-feed/FeedServer.h"

namespace kiln::test {
namespace {

constexpr char kGame[] = "2018020400";
constexpr double kFrame = 1.0 / 30;

std::string Text(const engine::Ref<engine::ui::Text>& t) { return t ? t->text : "<none>"; }

// Holds the feed server and the process-wide settings the tracker reads. The test seeks the
// server's clock, takes the expected values from Box(), then runs frames with StepUntil() until
// the panels catch up.
class HeaderReplayTest : public ::testing::Test {
 protected:
  HeaderReplayTest()
      : pbp_(kilnfeed::PlayByPlay::Load(KILN_PBP_FILE)),
        server_(pbp_, *pbp_.Find(kGame), Options()) {
    engine::SetStderrLogging(false);
    server_.Start();
    char pattern[] = "/tmp/kiln_header_replay_XXXXXX";
    // mkdtemp writes the unique suffix into the array itself, so the pattern has to be a writable
    // copy.
    if (mkdtemp(pattern)) dir_ = pattern;
    // Switched before the writes below, so that they go to the temporary directory.
    engine::UseSettingsFile((dir_ / "settings.sqlite").string());
    BuildSettings::Reload();
    BuildSettings::Set("gameDataBaseUrl", server_.BaseUrl());
    // Appending "store/" directly relies on BaseUrl() ending in a slash.
    BuildSettings::Set("resourceStoreBaseUrl", server_.BaseUrl() + "store/");
    engine::Settings().SetString(LaunchSettings::kGameId, kGame);
    // In simulation a final box score leaves the tracker in game, and the post-game screen awaited
    // at the end would not show.
    engine::Settings().SetInt(LaunchSettings::kEnableSim, 0);
    engine::Settings().SetInt(LaunchSettings::kEnableAd, 0);
    // Fixes the culture that upper-cases the venue, whatever the machine's own locale.
    engine::text::Culture::SetDeviceLocale("en_US");
    host::RegisterAllTypes();
  }
  // Undoes the process-wide changes for later tests. The settings leave the temporary file before
  // its directory is removed, and the error_code overload keeps a failed removal from throwing out
  // of the destructor.
  ~HeaderReplayTest() override {
    engine::text::Culture::SetDeviceLocale("");
    engine::UseSettingsFile("");
    BuildSettings::Reload();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    engine::SetStderrLogging(true);
  }

  static kilnfeed::ServerOptions Options() {
    kilnfeed::ServerOptions options;
    // Port 0 lets the system pick a free port, which is why the addresses are taken from
    // BaseUrl().
    options.port = 0;
    options.step = true;
    options.progress = false;
    return options;
  }

  // The box score the feed serves now.
  MarlBoxScore::BoxScore Box() {
    engine::xml::Document document;
    // Built directly at the clock's position, without a request, so the expected values do not
    // wait for the tracker's polling.
    document.LoadXml(server_.documents().BoxScore(server_.clock().Position()));
    return feeds::ReadBoxScore(document);
  }

  // The limit is counted in frames: 60 seconds are about 1800 steps. A condition that already
  // holds returns before any frame runs.
  bool StepUntil(engine::World& world, const std::function<bool()>& condition, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      if (condition()) return true;
      world.Step(kFrame);
      engine::net::AwaitAnswers(kFrame);  // the feed answers in real time
    }
    // The last step may have met the condition.
    return condition();
  }

  // Declared before server_, which is constructed from it and from a game found in it.
  kilnfeed::PlayByPlay pbp_;
  kilnfeed::FeedServer server_;
  std::filesystem::path dir_;
};

TEST_F(HeaderReplayTest, TheHeaderShowsTheFeedsBoxScoreAtEveryPointOfTheGame) {
  engine::World world;
  // Answers are handed over at the start of a frame; without this hook, stepping the world would
  // not deliver them.
  world.onFrameStart.Add([] { engine::net::Pump(); });
  world.LoadSceneFile(engine::Resources::ScenesRoot() / "tracker.json");
  auto* header = world.FindAnyByPath("PanelsCanvas/Header")->GetComponent<TopGameInfoPanel>();
  auto* post = world.FindAnyByPath("PanelsCanvas/PostGameScreen")->GetComponent<PostGameState>();
  ASSERT_NE(header, nullptr);
  ASSERT_NE(post, nullptr);
  const int rows = server_.clock().rows();
  ASSERT_GT(rows, 100);

  int checked = 0;
  // Integer division keeps these whole: 160 rows give 20, 40, 80, 100, 120 and 158. The last stops
  // short of the final.
  for (int position : {rows / 8, rows / 4, rows / 2, 5 * rows / 8, 3 * rows / 4, rows - 2}) {
    server_.clock().Seek(position);
    const MarlBoxScore::BoxScore box = Box();
    SCOPED_TRACE("row " + std::to_string(position) + " of " + std::to_string(rows) + ": " +
                 box.Clock + " " + box.Quarter + ", " + box.Away.Score + "-" + box.Home.Score);
    ASSERT_NE(box.GameState, "FINAL");
    const std::string clock_line = box.Clock + " " + box.Quarter + "   " + box.DownDistance;
    // The scores move on with the next play the field shows; a few polls at most.
    StepUntil(
        world,
        [&] {
          return Text(header->TimeAndDownText) == clock_line &&
                 Text(header->HomeScoreText) == box.Home.Score &&
                 Text(header->AwayScoreText) == box.Away.Score;
        },
        60);
    // The wait's result is not asserted; after a timeout these comparisons name the text that
    // lags.
    EXPECT_EQ(Text(header->TimeAndDownText), clock_line);
    EXPECT_EQ(Text(header->HomeScoreText), box.Home.Score);
    EXPECT_EQ(Text(header->AwayScoreText), box.Away.Score);
    EXPECT_EQ(Text(header->HomeRecordText), box.Home.Record);
    EXPECT_EQ(Text(header->AwayRecordText), box.Away.Record);
    EXPECT_EQ(Text(header->HomeFullNameText), FormatTeamTitle(box.Home.FullName, box.Home.Record));
    EXPECT_EQ(Text(header->AwayFullNameText), FormatTeamTitle(box.Away.FullName, box.Away.Record));
    EXPECT_EQ(Text(header->VenueText),
              engine::text::ToUpper(box.Venue, engine::text::Culture::Device()));
    EXPECT_EQ(header->HomeTimeOut->sprite.name, "Panels/timeouts_" + box.Home.Timeouts);
    EXPECT_EQ(header->AwayTimeOut->sprite.name, "Panels/timeouts_" + box.Away.Timeouts);
    // The quarter label and the clock are those of the play on the field.
    GameController* gc = GameController::Instance();
    EXPECT_EQ(Text(header->QuarterText), TopGameInfoPanel::QuarterLabel(gc->Quarter));
    EXPECT_EQ(Text(header->TimeText), gc->GameTime);
    // An empty quarter has an empty label, so the comparison above could pass before any play had
    // arrived.
    EXPECT_FALSE(gc->Quarter.empty());
    ++checked;
  }
  // Must match the number of positions listed above.
  EXPECT_EQ(checked, 6);

  server_.clock().Seek(rows);
  const MarlBoxScore::BoxScore final_box = Box();
  ASSERT_EQ(final_box.GameState, "FINAL");
  // Asserted, unlike the wait in the loop, because the checks below mean nothing until the final
  // has arrived.
  ASSERT_TRUE(StepUntil(
      world, [&] { return Text(post->GameStateText) == "FINAL"; }, 30));
  EXPECT_TRUE(post->gameObject()->activeInHierarchy());
  EXPECT_EQ(Text(post->HomeScoreText), final_box.Home.Score);
  EXPECT_EQ(Text(post->AwayScoreText), final_box.Away.Score);
  EXPECT_EQ(Text(post->HomeFullNameText),
            FormatTeamTitle(final_box.Home.FullName, final_box.Home.Record));
  // Compared as the feed writes it, whereas the header shows the venue in capitals.
  EXPECT_EQ(Text(post->GameVenueText), final_box.Venue);
  EXPECT_EQ(Text(header->QuarterText), "");
}

}  // namespace
}  // namespace kiln::test
