#pragma once

// The tracker in this process on the virtual clock against one kiln-feed process shared by
// a test suite. A test subscriber stands in for the header panel: it keeps every box score
// and sets the game state from it as the header does; another keeps the plays handed over.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/host_bridge/HostBridge.h"
#include "engine/net/Request.h"
#include "engine/settings/SharedSettings.h"
#include "host/DesktopBridge.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/tracker/feeds/GameController.h"
#include "tests/integration/tracker/KilnFeedProcess.h"

namespace kiln::test {

inline constexpr int kTrackerScene = 3;
// Nothing listens on port 1: connections are refused at once.
inline constexpr char kDeadBase[] = "http://127.0.0.1:1/";

struct Switches {
  std::string game_id = kGameId;  // empty: from the game id file
  int sim = 0;
  int ads = 0;
};

// The descriptions of a plays document, newest first, as the feed serves them.
inline std::vector<std::string> Descriptions(const std::string& plays_xml) {
  std::vector<std::string> out;
  static const std::regex kDescription("<Description>([^<]*)</Description>");
  for (std::sregex_iterator it(plays_xml.begin(), plays_xml.end(), kDescription), end; it != end;
       ++it) {
    out.push_back((*it)[1]);
  }
  return out;
}

class TrackerSession : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  static void SetUpTestSuite() { feed_ = std::make_unique<KilnFeedProcess>(); }
  static void TearDownTestSuite() { feed_.reset(); }
  static KilnFeedProcess& feed() { return *feed_; }

  TrackerSession() {
    engine::SetStderrLogging(getenv("KILN_TEST_LOG") != nullptr);
    kiln::host::RegisterAllTypes();
    char pattern[] = "/tmp/kiln_integration_XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    engine::UseSettingsFile((dir_ / "settings.sqlite").string());
    BuildSettings::Reload();
    BuildSettings::Set("gameDataBaseUrl", feed().Base());
    BuildSettings::Set("resourceStoreBaseUrl", feed().Base() + "store/");
    BuildSettings::Set("redirectServiceBaseUrl", feed().Base() + "redirect/");
    feed().ClearFaults();
    feed().Seek(0);
    engine::app::Screen::Reset();
    bridge_ = std::make_unique<kiln::host::DesktopBridge>(
        BuildSettings::Get("analyticsServiceClass"), BuildSettings::Get("dispatcherActivityClass"),
        BuildSettings::Get("quitActivityMethod"),
        [this](const nlohmann::json& j) { intents.push_back(j); });
    engine::host::AttachBridge(bridge_.get());
  }
  ~TrackerSession() override {
    world_.reset();
    engine::host::AttachBridge(nullptr);
    engine::UseSettingsFile("");
    BuildSettings::Reload();
    engine::app::Screen::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    engine::SetStderrLogging(true);
  }

  void WriteSettings(const Switches& s, int scene_id = 1) {
    auto& store = engine::Settings();
    store.SetInt("scene_id", scene_id);
    store.SetString("game_id", s.game_id);
    store.SetInt("enable_sim", s.sim);
    store.SetInt("enable_ad", s.ads);
  }

  // The launch settings, then the tracker scene straight away; the controller starts with
  // the first frame, which Open runs. Feed time-outs are shortened so a stalled feed costs
  // the test little.
  GameController& Open(const Switches& s = Switches(),
                       const std::function<void(GameController&)>& before_start = nullptr) {
    WriteSettings(s);
    world_.reset();             // every start in a world of its own
    engine::net::ClearCache();  // and with nothing kept from the one before
    W().LoadSceneImmediate(kTrackerScene);
    GameController* c = GameController::Instance();
    EXPECT_NE(c, nullptr);
    c->requestOptions.connect_timeout_ms = 1500;
    c->requestOptions.total_timeout_ms = 1500;
    Subscribe(*c);
    if (before_start) before_start(*c);
    Step();
    // Start-up reads its documents over a few frames; the poll is armed at its end.
    StepUntil([c] { return c->PollArmed(); });
    Armed();
    return *c;
  }

  void Subscribe(GameController& c) {
    c.PlaysData.Add([this](GameController::PlayRef p) { plays.push_back(p->Description); });
    c.ResetData.Add([this] { ++resets; });
    c.BoxScoreData.Add([this, &c](GameController::BoxScoreRef box) {
      box_times.push_back(W().time().time);
      states.push_back(box->GameState);
      colours_at_box.push_back(c.HomeTeamColor + "/" + c.AwayTeamColor);
      // The header panel's game-state rule.
      if (!c.SimulationMode && box->GameState == "PREGAME") {
        c.gameState = GameController::PREGAME;
      } else if (!c.SimulationMode && (box->GameState == "FINAL" || box->GameState == "FINAL/OT")) {
        c.gameState = GameController::POSTGAME;
      } else {
        c.gameState = GameController::INGAME;
      }
    });
  }

  // The poll was armed in the frame just run (start-up or navigation): its first run is a
  // tenth of a second later. (Poll moves on from a run it has waited for.)
  void Armed() { next_poll_ = W().time().time + 0.1 - 1e-9; }
  // Runs frames up to and including the next poll's, then until its documents are in.
  void Poll() {
    GameController* c = GameController::Instance();
    const double period = c->SimulationMode ? 5.0 : 7.0;
    // A run of the timer that came while the last poll still waited for the feed did
    // nothing: the next poll is the timer's next run from now.
    while (next_poll_ < W().time().time + kFrame / 2) next_poll_ += period;
    while (W().time().time < next_poll_ + kFrame / 2) Step();
    if (c->PollInFlight()) poll_times.push_back(W().time().time);
    StepUntil([c] { return !c->PollInFlight(); }, 3000);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) W().Step(kFrame);
  }
  // Steps until the condition holds, giving asynchronous transfers real time to finish.
  bool StepUntil(const std::function<bool()>& condition, int max_frames = 600) {
    for (int i = 0; i < max_frames; ++i) {
      if (condition()) return true;
      W().Step(kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
  }
  int LogCount(const std::string& line) const {
    int n = 0;
    for (const auto& l : log.lines()) n += l == line;
    return n;
  }
  bool LogHas(const std::string& text) const {
    for (const auto& l : log.lines()) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }

  engine::World& W() {
    if (!world_) {
      world_ = std::make_unique<engine::World>();
      // As the runner does: transfers complete at the start of a frame.
      world_->onFrameStart.Add([] { engine::net::Pump(); });
    }
    return *world_;
  }

  engine::LogCapture log;
  std::vector<nlohmann::json> intents;
  std::vector<std::string> plays;
  std::vector<double> box_times;
  std::vector<double> poll_times;  // when each poll that Poll() waited for began
  std::vector<std::string> states;
  std::vector<std::string> colours_at_box;
  int resets = 0;

 private:
  static inline std::unique_ptr<KilnFeedProcess> feed_;
  std::unique_ptr<engine::World> world_;
  std::unique_ptr<kiln::host::DesktopBridge> bridge_;
  std::filesystem::path dir_;
  double next_poll_ = 0;
};

}  // namespace kiln::test
