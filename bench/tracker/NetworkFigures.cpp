// The tracker against a slow feed and over a long session, in figures:
//
//   tracker_network_figures slow      for document delays of 0, 1.5 and 4.5 s, frames paced
//                                     at 60 Hz on the wall clock: the longest frame, the
//                                     poll latency, whether logos and advertisements came,
//                                     and how soon the exit button ends a poll in flight
//   tracker_network_figures session   600 s of game clock of a live game (the feed moves on
//                                     a row per poll): downloads per head shot, and
//                                     connections opened against requests
//
// The tracker runs in this process without drawing, against kiln-feed in-process on a free
// port, replaying the recorded Super Bowl of the 2017 post-season.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/settings/SharedSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/launch/LaunchSettings.h"
#include "module/tracker/feeds/GameController.h"
#include "services/kiln-feed/FeedServer.h"
#include "tests/support/TrackerPanels.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kGame[] = "2018020400";
constexpr double kFrame = 1.0 / 60;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One tracker scene against one feed, each in a fresh settings folder.
class Session {
 public:
  Session(const kilnfeed::PlayByPlay& pbp, int position, const std::vector<std::string>& faults) {
    kilnfeed::ServerOptions options;
    options.port = 0;
    options.step = true;
    options.progress = false;
    server_ = std::make_unique<kilnfeed::FeedServer>(pbp, *pbp.Find(kGame), options);
    for (const std::string& rule : faults) {
      std::string error;
      if (auto fault = kilnfeed::FaultTable::Parse(rule, &error)) server_->faults().Add(*fault);
    }
    server_->Start();
    server_->clock().Seek(position);
    char pattern[] = "/tmp/kiln_figures_XXXXXX";
    dir_ = mkdtemp(pattern) ? pattern : "/tmp";
    engine::UseSettingsFile((dir_ / "settings.sqlite").string());
    kiln::BuildSettings::Reload();
    kiln::BuildSettings::Set("gameDataBaseUrl", server_->BaseUrl());
    kiln::BuildSettings::Set("resourceStoreBaseUrl", server_->BaseUrl() + "store/");
    engine::Settings().SetString(kiln::LaunchSettings::kGameId, kGame);
    engine::Settings().SetInt(kiln::LaunchSettings::kEnableSim, 0);
    engine::net::ClearCache();
    world_ = std::make_unique<engine::World>();
    world_->onFrameStart.Add([] { engine::net::Pump(); });
    world_->LoadSceneFile(engine::Resources::ScenesRoot() / "tracker.json");
    controller_ = kiln::GameController::Instance();
    // The header panel's game-state rule, where the scene has no header panel of its own.
    kiln::GameController* c = controller_;
    c->BoxScoreData.Add([c](kiln::GameController::BoxScoreRef box) {
      if (box->GameState == "PREGAME") {
        c->gameState = kiln::GameController::PREGAME;
      } else if (box->GameState == "FINAL" || box->GameState == "FINAL/OT") {
        c->gameState = kiln::GameController::POSTGAME;
      } else {
        c->gameState = kiln::GameController::INGAME;
      }
    });
  }
  ~Session() {
    world_.reset();
    server_.reset();
    engine::UseSettingsFile("");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  engine::World& world() { return *world_; }
  kiln::GameController& controller() { return *controller_; }
  kilnfeed::FeedServer& server() { return *server_; }

 private:
  std::unique_ptr<kilnfeed::FeedServer> server_;
  std::unique_ptr<engine::World> world_;
  kiln::GameController* controller_ = nullptr;
  std::filesystem::path dir_;
};

void SlowFeed(const kilnfeed::PlayByPlay& pbp) {
  std::printf("%-8s %7s %14s %6s %17s %16s %6s %6s %15s\n", "delay_s", "frames", "longest_frame_ms",
              "polls", "poll_latency_mean", "poll_latency_max", "logos", "ads", "exit_in_frames");
  for (int delay_ms : {0, 1500, 4500}) {
    // Every document of the game-data service answers late; the pictures do not.
    Session s(pbp, 60, {"V2/Game/*=delay:" + std::to_string(delay_ms)});
    kiln::GameController& c = s.controller();
    const auto start = Clock::now();
    const double run_seconds = 36;
    double longest = 0;
    int frames = 0;
    bool in_flight = false;
    Clock::time_point poll_began;
    std::vector<double> latencies;
    auto step = [&] {
      const auto t0 = Clock::now();
      s.world().Step(kFrame);
      longest = std::max(longest, Seconds(Clock::now() - t0));
      ++frames;
      if (c.PollInFlight() && !in_flight) poll_began = Clock::now();
      if (!c.PollInFlight() && in_flight) latencies.push_back(Seconds(Clock::now() - poll_began));
      in_flight = c.PollInFlight();
      std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(frames * kFrame)));
    };
    while (Seconds(Clock::now() - start) < run_seconds) step();
    const bool logos = c.homTeamLogo && c.awayTeamLogo;
    const kiln::AdsPanel* ads_panel = kiln::test::Ads(c);
    const bool ads = c.sidelineAdvertisement && ads_panel && ads_panel->AdsImage &&
                     ads_panel->AdsImage->texture.picture;
    // The exit button, pressed while a poll waits for the feed.
    for (int i = 0; i < 20 * 60 && !(c.PollInFlight() || delay_ms == 0); ++i) step();
    int exit_frames = -1;
    if (engine::GameObject* exit = s.world().FindAnyByPath("Canvas/ExitButton")) {
      exit->GetComponent<engine::ui::Button>()->Press();
      for (exit_frames = 0; !s.world().quitRequested() && exit_frames < 600; ++exit_frames) step();
    }
    double mean = 0, max = 0;
    for (double l : latencies) {
      mean += l / static_cast<double>(latencies.size());
      max = std::max(max, l);
    }
    std::printf("%-8.1f %7d %14.2f %6zu %17.2f %16.2f %6s %6s %15d\n", delay_ms / 1000.0, frames,
                longest * 1000, latencies.size(), mean, max, logos ? "yes" : "no",
                ads ? "yes" : "no", exit_frames);
  }
}

void LongSession(const kilnfeed::PlayByPlay& pbp) {
  const engine::net::Statistics before = engine::net::GetStatistics();
  const auto transfers_before = engine::net::TransfersByAddress();
  Session s(pbp, 20, {});
  kiln::GameController& c = s.controller();
  int plays = 0;
  c.PlaysData.Add([&](kiln::GameController::PlayRef) { ++plays; });
  const auto start = Clock::now();
  double next_row = 7;
  while (s.world().time().time < 600) {
    s.world().Step(kFrame);
    engine::net::AwaitAnswers(kFrame);
    if (s.world().time().time >= next_row) {
      s.server().clock().Step(1);  // the game moves on by one play per poll period
      next_row += 7;
    }
  }
  const engine::net::Statistics after = engine::net::GetStatistics();
  long head_shots = 0, downloads = 0, most = 0;
  for (const auto& [url, count] : engine::net::TransfersByAddress()) {
    if (url.find("/headshots/") == std::string::npos) continue;
    auto it = transfers_before.find(url);
    const long n = count - (it == transfers_before.end() ? 0 : it->second);
    ++head_shots;
    downloads += n;
    most = std::max(most, n);
  }
  std::printf("game clock %.0f s in %.1f s of wall time, %d plays handed over\n",
              s.world().time().time, Seconds(Clock::now() - start), plays);
  std::printf("head shots: %ld, downloads: %ld (%.2f per head shot, at most %ld)\n", head_shots,
              downloads, head_shots ? static_cast<double>(downloads) / head_shots : 0.0, most);
  std::printf(
      "requests: %ld, transfers: %ld (answered from the cache: %ld, 304: %ld), connections "
      "opened: %ld, servers: 1\n",
      after.requests - before.requests, after.transfers - before.transfers,
      after.cache_hits - before.cache_hits, after.not_modified - before.not_modified,
      after.connections_opened - before.connections_opened);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "slow" && mode != "session") {
    std::fprintf(stderr, "usage: %s slow|session\n", argv[0]);
    return 2;
  }
  engine::SetStderrLogging(false);
  kiln::host::RegisterAllTypes();
  const kilnfeed::PlayByPlay pbp = kilnfeed::PlayByPlay::Load(KILN_PBP_FILE);
  if (mode == "slow") {
    SlowFeed(pbp);
  } else {
    LongSession(pbp);
  }
  return 0;
}
