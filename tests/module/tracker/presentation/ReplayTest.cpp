// A whole recorded game replayed in simulation mode on the virtual clock: kiln-feed serves
// the finished game, the tracker scene with the field hands over every play of every drive
// (navigation pressed by the script), and the play trace is checked play by play against
// the classification rules.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/host_bridge/HostBridge.h"
#include "engine/net/Request.h"
#include "engine/settings/SharedSettings.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/launch/LaunchSettings.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/field/PlayClassifier.h"
#include "module/tracker/field/PlayTrace.h"
#include "services/kiln-feed/FeedServer.h"

namespace kiln::test {
namespace {

constexpr char kGame[] = "2018020400";
constexpr double kFrame = 1.0 / 30;
using PC = PlayClassifier;

// Checks one trace line against the classification rules for its own fields.
void CheckLine(const nlohmann::json& j) {
  SCOPED_TRACE(j.dump());
  const std::string type = j["type"], start = j["start"], text = j["description"];
  const std::string home = j["home"]["tricode"], away = j["away"]["tricode"];
  const int lr = j["leftRight"];
  if (PC::Trim(start).empty()) {
    EXPECT_TRUE(j["actualYardValue"].is_null());
    return;
  }
  PC::Spot spot = PC::ReadSpot(start);
  float x = spot.team == away   ? 1.65f * spot.yard - 82.5f
            : spot.team == home ? 82.5f - 1.65f * spot.yard
                                : 0;
  ASSERT_FALSE(j["actualYardValue"].is_null());
  EXPECT_NEAR(j["actualYardValue"].get<float>(), x, 1e-3);
  auto gain = PC::FirstMatch(PC::Pattern::kGain, text);
  const std::string banner = j["banner"];
  const bool penalty = PC::Contains(PC::Lower(text), "penalty");
  if (type == "PASS") {
    EXPECT_EQ(lr, j["TeamPos"] == away ? 1 : -1);
    EXPECT_NEAR(j["PlayPointA"]["x"].get<float>(), x, 1e-3);
    EXPECT_NEAR(j["ScrimmageYardLine"]["x"].get<float>(), x, 1e-3);
    if (gain && !penalty && !PC::Contains(text, "incomplete") && !PC::Contains(text, "no gain")) {
      int g = PC::ToInt(PC::Split(*gain)[1], "gain");
      EXPECT_NEAR(j["PlayPointB"]["x"].get<float>(), x + 1.65f * lr * g, 1e-3);
      EXPECT_TRUE(banner == std::to_string(std::abs(g)) + " YARD PASS" || banner == "TOUCHDOWN!");
      EXPECT_EQ(j["lines"].back()["isPass"], true);
    }
    if (PC::Contains(text, "incomplete") && !penalty) {
      EXPECT_EQ(banner, "PASS INCOMPLETE");
    }
    if (penalty) {
      EXPECT_EQ(banner, "PENALTY");
    }
  } else if (type == "RUSH") {
    EXPECT_NEAR(j["ScrimmageYardLine"]["x"].get<float>(), x, 1e-3);
    if (gain && !penalty) {
      int g = PC::ToInt(PC::Split(*gain)[1], "gain");
      EXPECT_NEAR(j["PlayPointC"]["x"].get<float>(), x + 1.65f * lr * g, 1e-3);
      std::string run = (g < 0 ? "-" : "") + std::to_string(std::abs(g)) + " YARD RUN";
      EXPECT_TRUE(banner == run || banner == "SACK" || banner == "TOUCHDOWN!") << banner;
      EXPECT_EQ(j["lines"].size(), g == 0 ? 0u : 1u);
      EXPECT_EQ(j["markers"].size(), 1u);
    }
    if (PC::Contains(text, "sacked") && gain && !penalty) {
      EXPECT_EQ(banner, "SACK");
    }
  } else if (type == "TO") {
    EXPECT_TRUE(j["lines"].empty());
    EXPECT_EQ(lr, 0);
    if (PC::Contains(PC::Lower(text), "intercepted")) {
      EXPECT_EQ(banner, "INTERCEPTED!");
    }
  } else if (type == "KICK") {
    if (PC::Trim(j["down"].get<std::string>()).empty() && spot.yard == 35 &&
        PC::FirstMatch(PC::Pattern::kKickFromSpot, text)) {
      EXPECT_EQ(banner, "KICKOFF");
      EXPECT_EQ(lr, spot.team == home ? -1 : 1);
    }
    if (PC::Contains(text, "field goal is GOOD")) {
      EXPECT_EQ(banner, "FIELD GOAL");
    }
    if (PC::Contains(text, "extra point is GOOD")) {
      EXPECT_EQ(banner, "EXTRA POINT GOOD");
    }
  } else {
    EXPECT_TRUE(j["lines"].empty());
    EXPECT_EQ(lr, 0);
  }
}

TEST(ReplayTest, WholeGameInSimulationModePresentsEveryDrive) {
  ASSERT_TRUE(std::filesystem::exists(KILN_PBP_FILE));
  engine::SetStderrLogging(getenv("KILN_LOG") != nullptr);
  auto pbp = kilnfeed::PlayByPlay::Load(KILN_PBP_FILE);
  const kilnfeed::RecordedGame* game = pbp.Find(kGame);
  ASSERT_NE(game, nullptr);
  kilnfeed::ServerOptions options;
  options.port = 0;
  options.step = true;
  options.progress = false;
  options.simulation = true;
  kilnfeed::FeedServer server(pbp, *game, options);
  server.Start();
  server.clock().Seek(static_cast<int>(game->rows.size()));  // the finished game

  char pattern[] = "/tmp/kiln_replay_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::path dir = pattern;
  engine::UseSettingsFile((dir / "settings.sqlite").string());
  BuildSettings::Reload();
  BuildSettings::Set("gameDataBaseUrl", server.BaseUrl());
  BuildSettings::Set("resourceStoreBaseUrl", server.BaseUrl() + "store/");
  engine::Settings().SetString(LaunchSettings::kGameId, kGame);
  engine::Settings().SetInt(LaunchSettings::kEnableSim, 1);
  engine::Settings().SetInt(LaunchSettings::kEnableAd, 0);
  host::RegisterAllTypes();

  ASSERT_TRUE(PlayTrace::Open((dir / "trace.jsonl").string()));

  int expected = 0;
  {
    engine::World world;
    world.onFrameStart.Add([] { engine::net::Pump(); });
    world.LoadSceneFile(engine::Resources::ScenesRoot() / "tracker.json");
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    std::string last_id;
    std::set<std::pair<int, int>> visited;
    auto presented = [&](const GameController& c) {
      return !c.PlaysList.empty() && c.playIndexSimulation > static_cast<int>(c.PlaysList.size());
    };
    double idle_until = -1;
    for (int frame = 0; frame < 200000; ++frame) {
      world.Step(kFrame);
      if (!presented(*gc)) continue;
      double now = world.time().time;
      if (idle_until < 0) {
        // Counted once per drive: the plays whose time and down differ from the last shown.
        for (auto it = gc->PlaysList.rbegin(); it != gc->PlaysList.rend(); ++it) {
          std::string id = (*it)->Time + (*it)->Down;
          if (id != last_id) ++expected;
          last_id = id;
        }
        visited.insert({gc->quarterIndexSimulation, gc->driveIndexSimulation});
        idle_until = now + 6;  // the last play's banners and drawing end
        continue;
      }
      if (now < idle_until) continue;
      idle_until = -1;
      int q = gc->quarterIndexSimulation;
      if (gc->driveIndexSimulation + 1 < static_cast<int>(gc->QuartersList[q].Drive.size())) {
        gc->NextDrive();
      } else if (q + 1 < static_cast<int>(gc->QuartersList.size())) {
        gc->NextQuarter();
        gc->driveIndexSimulation = 0;  // the script starts each quarter at its newest drive
      } else {
        break;
      }
    }
    size_t drives = 0;
    for (const auto& q : gc->QuartersList) drives += q.Drive.size();
    EXPECT_EQ(visited.size(), drives);
    EXPECT_GT(drives, 20u);
  }
  PlayTrace::Close();

  std::ifstream in(dir / "trace.jsonl");
  int count = 0;
  for (std::string line; std::getline(in, line); ++count) CheckLine(nlohmann::json::parse(line));
  EXPECT_EQ(count, expected);
  EXPECT_GT(count, 100);

  engine::UseSettingsFile("");
  BuildSettings::Reload();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace kiln::test
