#pragma once

// Replays a whole recorded game in simulation mode on the virtual clock: kiln-feed (in
// process) serves the finished game, the tracker scene with its field hands over every play
// of every drive, and a script presses next drive / next quarter once a drive's last play
// has been shown. Shared by the replay test and the replay benchmark.

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/settings/SharedSettings.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/launch/LaunchSettings.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/field/PlayTrace.h"
#include "services/kiln-feed/FeedServer.h"
#include "tests/support/FinishedGameFeed.h"

namespace kiln::test {

struct GameReplay {
  int expected_plays = 0;   // plays the tracker should have presented (distinct time + down)
  std::size_t drives = 0;   // drives of the game
  std::size_t visited = 0;  // drives the script reached
  double virtual_seconds = 0;
};

// Called after every frame of the replay, for checks that watch the scene as it runs.
using ReplayObserver = std::function<void(engine::World&)>;

// Writes the play trace to `trace_file`. Throws std::runtime_error when the set-up fails.
inline GameReplay ReplayWholeGame(const std::string& pbp_file, const std::string& game_id,
                                  const std::filesystem::path& trace_file,
                                  const ReplayObserver& observe = {}) {
  constexpr double kFrame = 1.0 / 30;
  auto pbp = kilnfeed::PlayByPlay::Load(pbp_file);
  const kilnfeed::RecordedGame* game = pbp.Find(game_id);
  if (!game) throw std::runtime_error("no game " + game_id + " in " + pbp_file);
  FinishedGameFeed feed(pbp, *game);
  kilnfeed::FeedServer& server = feed.server;

  char pattern[] = "/tmp/kiln_replay_XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
  const std::filesystem::path dir = pattern;
  engine::UseSettingsFile((dir / "settings.sqlite").string());
  BuildSettings::Reload();
  BuildSettings::Set("gameDataBaseUrl", server.BaseUrl());
  BuildSettings::Set("resourceStoreBaseUrl", server.BaseUrl() + "store/");
  engine::Settings().SetString(LaunchSettings::kGameId, game_id);
  engine::Settings().SetInt(LaunchSettings::kEnableSim, 1);
  engine::Settings().SetInt(LaunchSettings::kEnableAd, 0);
  host::RegisterAllTypes();
  if (!PlayTrace::Open(trace_file.string())) throw std::runtime_error("cannot write the trace");

  GameReplay result;
  {
    engine::World world;
    world.onFrameStart.Add([] { engine::net::Pump(); });
    world.LoadSceneFile(engine::Resources::ScenesRoot() / "tracker.json");
    GameController* gc = GameController::Instance();
    if (!gc) throw std::runtime_error("the tracker scene has no controller");
    std::string last_id;
    std::set<std::pair<int, int>> visited;
    auto presented = [&](const GameController& c) {
      return !c.PlaysList.empty() && c.playIndexSimulation > static_cast<int>(c.PlaysList.size());
    };
    double idle_until = -1;
    for (int frame = 0; frame < 200000; ++frame) {
      world.Step(kFrame);
      engine::net::AwaitAnswers(kFrame);  // the feed answers in real time
      if (observe) observe(world);
      if (!presented(*gc)) continue;
      double now = world.time().time;
      if (idle_until < 0) {
        // Counted once per drive: the plays whose time and down differ from the last shown.
        for (auto it = gc->PlaysList.rbegin(); it != gc->PlaysList.rend(); ++it) {
          std::string id = (*it)->Time + (*it)->Down;
          if (id != last_id) ++result.expected_plays;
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
    for (const auto& q : gc->QuartersList) result.drives += q.Drive.size();
    result.visited = visited.size();
    result.virtual_seconds = world.time().time;
  }
  PlayTrace::Close();
  engine::UseSettingsFile("");
  BuildSettings::Reload();
  std::error_code ec;
  std::filesystem::remove(dir / "settings.sqlite", ec);
  std::filesystem::remove_all(dir, ec);
  return result;
}

}  // namespace kiln::test
