// A whole recorded game replayed in simulation mode on the virtual clock: kiln-feed serves
// the finished game, the tracker scene with the field hands over every play of every drive
// (navigation pressed by the script), and the play trace is checked play by play against
// the classification rules.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/host_bridge/HostBridge.h"
#include "engine/net/Request.h"
#include "engine/render/LineRenderer.h"
#include "engine/settings/SharedSettings.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/launch/LaunchSettings.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/field/PlayClassifier.h"
#include "module/tracker/field/PlayTrace.h"
#include "services/kiln-feed/FeedServer.h"
#include "tests/module/tracker/presentation/GameReplay.h"

namespace kiln::test {
namespace {

constexpr char kGame[] = "2018020400";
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
  char pattern[] = "/tmp/kiln_trace_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const GameReplay replay = ReplayWholeGame(KILN_PBP_FILE, kGame, dir / "trace.jsonl");
  EXPECT_EQ(replay.visited, replay.drives);
  EXPECT_GT(replay.drives, 20u);

  std::ifstream in(dir / "trace.jsonl");
  int count = 0;
  for (std::string line; std::getline(in, line); ++count) CheckLine(nlohmann::json::parse(line));
  EXPECT_EQ(count, replay.expected_plays);
  EXPECT_GT(count, 100);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// Objects drawing a line, shown or not, anywhere in the scene.
struct LineObjects {
  int shown = 0;
  int hidden = 0;
};

void CountLines(engine::GameObject* go, bool parent_shown, LineObjects& out) {
  const bool shown = parent_shown && go->activeSelf();
  if (!go->destroying() && go->GetComponent<engine::render::LineRenderer>()) {
    ++(shown ? out.shown : out.hidden);
  }
  for (engine::Transform* child : go->transform().children()) {
    CountLines(child->gameObject(), shown, out);
  }
}

// Over a whole game the scene holds what the field draws and a fixed set of working lines:
// the two yard lines' own lines and the play's working straight line and curve, however many
// plays there were.
TEST(ReplayTest, LineObjectsStayBoundedOverAWholeGame) {
  engine::SetStderrLogging(getenv("KILN_LOG") != nullptr);
  char pattern[] = "/tmp/kiln_trace_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  LineObjects peak;
  int frames = 0;
  const GameReplay replay =
      ReplayWholeGame(KILN_PBP_FILE, kGame, dir / "trace.jsonl", [&](engine::World& world) {
        if (++frames % 15 != 0) return;
        LineObjects now;
        for (engine::Transform* root : world.roots()) CountLines(root->gameObject(), true, now);
        peak.shown = std::max(peak.shown, now.shown);
        peak.hidden = std::max(peak.hidden, now.hidden);
      });
  EXPECT_GT(replay.expected_plays, 100);
  EXPECT_LE(peak.hidden, 4);
  // A drive's chart: one line a play at most, and no drive of this game is 30 plays long.
  EXPECT_GT(peak.shown, 0);
  EXPECT_LE(peak.shown, 30);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace kiln::test
