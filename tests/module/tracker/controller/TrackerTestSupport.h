#pragma once

// The tracker scene on the virtual clock against a small game-data service and resource
// store served from this process on 127.0.0.1, with faults that a test switches per path.

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/host_bridge/HostBridge.h"
#include "engine/net/Request.h"
#include "engine/settings/SharedSettings.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/tracker/feeds/GameController.h"
#include "tests/module/launch/LaunchTestSupport.h"
#include "tests/support/LoopbackServer.h"

namespace kiln::test {

inline constexpr char kStore[] = "/store/lgx/shared/lgx_zt/Kiln/GameTracker/";
inline constexpr char kGame[] = "G1";
// Nothing listens on port 1: connections are refused at once.
inline constexpr char kDeadBase[] = "http://127.0.0.1:1/";

// A 2x2 opaque PNG.
inline const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
    "\x00\x02\x08\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x11\x49\x44\x41\x54\x78\xda\x63"
    "\x38\x21\x27\xf7\x1f\x84\x19\x60\x0c\x00\x47\x34\x08\x0d\x1b\x27\x91\xb7\x00\x00\x00\x00"
    "\x49\x45\x4e\x44\xae\x42\x60\x82",
    74);

// --- documents ---

struct DriveSpec {
  std::string id;
  std::string team;
};

// Quarters newest first, each with its drives newest first.
inline std::string DrivesXml(const std::vector<std::vector<DriveSpec>>& quarters,
                             const std::string& home = "KC", const std::string& away = "TEN") {
  std::string x = "<?xml version=\"1.0\"?><Drives Id=\"G1\" Week=\"WC\">";
  if (!away.empty()) x += "<AwayTeam Id=\"10\" TriCode=\"" + away + "\" Name=\"Away\"/>";
  if (!home.empty()) x += "<HomeTeam Id=\"16\" TriCode=\"" + home + "\" Name=\"Home\"/>";
  for (const auto& q : quarters) {
    x += "<Quarter Heading=\"Q\" Abbreviation=\"Q\">";
    for (const auto& d : q) x += "<Drive Id=\"" + d.id + "\" Team=\"" + d.team + "\"/>";
    x += "</Quarter>";
  }
  return x + "</Drives>";
}

// Plays 1..n of a drive, newest (n) first; each play's Time is its number, so "D1/3" is
// the third play of drive D1.
inline std::string PlaysXml(const std::string& drive, int n) {
  std::string x = "<?xml version=\"1.0\"?><Plays Id=\"" + drive + "\">";
  for (int i = n; i >= 1; --i) {
    x += "<Play Down=\"1-10\" Start=\"KC 25\" Type=\"RUSH\" Time=\"" + std::to_string(i) +
         "\" Quarter=\"Q1\"><Description>" + drive + "/" + std::to_string(i) +
         "</Description><Players><PlayerCardXml><ShortName>A.Back</ShortName>"
         "<ImageUrl>http://img/w_400,h_600/a.png</ImageUrl><TeamTricode>KC</TeamTricode>"
         "</PlayerCardXml></Players></Play>";
  }
  return x + "</Plays>";
}

inline std::string BoxXml(const std::string& state, const std::string& clock = "10:00") {
  std::string x =
      "<?xml version=\"1.0\"?><Boxscore><DownDistance>1st &amp; 10</DownDistance>"
      "<Down>1st &amp; 10,KC 25</Down><Quarter>1st</Quarter><Yardline>KC 25</Yardline>"
      "<Venue>Arrowhead</Venue><GameState>" +
      state +
      "</GameState><Timestamp>2018-01-06T21:41:12Z</Timestamp><Week>WC</Week>"
      "<HomeTeam TriCode=\"KC\" FullName=\"Kansas City Chiefs\" Record=\"10-6\" "
      "Score=\"7\" Timeouts=\"3\"/><AwayTeam TriCode=\"TEN\" FullName=\"Tennessee "
      "Titans\" Record=\"9-7\" Score=\"3\" Timeouts=\"2\"/>"
      "<Stats><Stat Name=\"Total Yards\" Home=\"22\" HomeValue=\"22\" Away=\"7\" "
      "AwayValue=\"7\" Max=\"29\"/></Stats>";
  if (!clock.empty()) x += "<Clock>" + clock + "</Clock>";
  return x + "</Boxscore>";
}

inline const char kTeamList[] =
    "<Teams><Team TriCode=\"JAX\" PrimaryColor=\"#006778\" GSISTriCode=\"JAC\"/>"
    "<Team TriCode=\"KC\" PrimaryColor=\"#E31837\" GSISTriCode=\"KCC\"/>"
    "<Team TriCode=\"TEN\" PrimaryColor=\"#4B92DB\" GSISTriCode=\"TEN\"/></Teams>";

// --- the service ---

class FeedServer {
 public:
  enum class Fault { kNone, kStatus500, kDelay, kLongDelay, kTruncated, kMalformed };

  FeedServer() {
    server_->Get(".*",
                 [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
    server_.Start();
  }

  std::string Base() const { return server_.Base(); }

  void Set(const std::string& path, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    docs_[path] = std::move(body);
  }
  void Remove(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    docs_.erase(path);
  }
  void SetFault(const std::string& path, Fault fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_[path] = fault;
  }
  void ClearFaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
  }
  std::vector<std::string> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  int Count(const std::string& path) const {
    int n = 0;
    for (const auto& r : Requests()) n += r == path;
    return n;
  }
  // Longer than the tests' request time-out.
  static constexpr int kDelayMs = 700;
  // Long enough for many periods of the game clock to be stepped meanwhile.
  static constexpr int kLongDelayMs = 2000;

 private:
  void Serve(const httplib::Request& req, httplib::Response& res) {
    std::string body;
    bool found;
    Fault fault = Fault::kNone;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(req.path);
      auto it = docs_.find(req.path);
      found = it != docs_.end();
      if (found) body = it->second;
      auto f = faults_.find(req.path);
      if (f != faults_.end()) fault = f->second;
    }
    const std::string type = req.path.ends_with(".png")   ? "image/png"
                             : req.path.ends_with(".txt") ? "text/plain"
                                                          : "application/xml";
    switch (fault) {
      case Fault::kStatus500:
        res.status = 500;
        return;
      case Fault::kDelay:
      case Fault::kLongDelay:
        std::this_thread::sleep_for(
            std::chrono::milliseconds(fault == Fault::kDelay ? kDelayMs : kLongDelayMs));
        break;
      case Fault::kTruncated: {
        // The length of the whole body is announced, half is sent, then the connection
        // goes.
        std::string half = body.substr(0, body.size() / 2);
        res.set_content_provider(body.size(), type,
                                 [half](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset != 0) return false;
                                   sink.write(half.data(), half.size());
                                   return true;
                                 });
        return;
      }
      case Fault::kMalformed:
        res.set_content("<Drives><Quarter><Drive Id=\"x\"></Quarter", type);
        return;
      case Fault::kNone:
        break;
    }
    if (!found) {
      res.status = 404;
      return;
    }
    res.set_content(body, type);
  }

  LoopbackServer server_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> docs_;
  std::map<std::string, Fault> faults_;
  std::vector<std::string> requests_;
};

// --- the fixture ---

struct Switches {
  std::string game_id = kGame;  // empty: from the game id file
  int sim = 0;
  int ads = 0;
};

class TrackerTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  TrackerTest() {
    engine::SetStderrLogging(false);
    kiln::host::RegisterAllTypes();
    char pattern[] = "/tmp/kiln_tracker_XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    engine::UseSettingsFile((dir_ / "settings.sqlite").string());
    BuildSettings::Reload();
    BuildSettings::Set("gameDataBaseUrl", server.Base());
    BuildSettings::Set("resourceStoreBaseUrl", server.Base() + "store/");
    BuildSettings::Set("redirectServiceBaseUrl", server.Base() + "redirect/");
    // A game in progress: KC opened the game; drive D2 is in progress with 3 plays.
    server.Set(DrivesPath(), DrivesXml({{{"D2", "TEN"}, {"D1", "KC"}}}));
    server.Set(PlaysPath("D1"), PlaysXml("D1", 2));
    server.Set(PlaysPath("D2"), PlaysXml("D2", 3));
    server.Set(BoxPath(), BoxXml("INPROGRESS"));
    server.Set(std::string(kStore) + "team_list_teams.xml", kTeamList);
    server.Set(std::string(kStore) + "game_id.txt", "G1,false,false");
    server.Set(std::string(kStore) + "sideline_advertisement.png", kPng);
    server.Set(std::string(kStore) + "timeout_advertisement.png", kPng);
    server.Set("/store/lgx/logos/lgx_kc_light.png", kPng);
    server.Set("/store/lgx/logos/lgx_ten_light.png", kPng);
  }
  ~TrackerTest() override {
    engine::host::AttachBridge(nullptr);
    engine::UseSettingsFile("");
    BuildSettings::Reload();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    engine::SetStderrLogging(true);
  }

  static std::string DrivesPath() { return std::string("/V2/Game/Drives/") + kGame; }
  static std::string BoxPath() { return std::string("/V2/Game/Box/") + kGame; }
  static std::string PlaysPath(const std::string& drive) { return "/V2/Game/Plays/" + drive; }

  // Writes the launch settings, loads the tracker scene and subscribes the test's
  // stand-ins for the presentation. The controller starts with the next frame.
  GameController& Open(const Switches& s = Switches()) {
    auto& store = engine::Settings();
    store.SetString("game_id", s.game_id);
    store.SetInt("enable_sim", s.sim);
    store.SetInt("enable_ad", s.ads);
    W().LoadSceneFile(engine::Resources::ScenesRoot() / "tracker.json");
    GameController* c = GameController::Instance();
    EXPECT_NE(c, nullptr);
    c->requestOptions.connect_timeout_ms = 300;
    c->requestOptions.total_timeout_ms = 300;
    c->PlaysData.Add([this](GameController::PlayRef p) {
      if (fail_next_play_) {
        fail_next_play_ = false;
        throw std::runtime_error("the field could not show the play");
      }
      plays.push_back(p->Description);
    });
    c->ResetData.Add([this] { ++resets; });
    c->BoxScoreData.Add([this, c](GameController::BoxScoreRef box) {
      if (fail_next_box_) {
        fail_next_box_ = false;
        throw std::runtime_error("the header could not show the box score");
      }
      ++boxes;
      // What the header panel decides from each box score.
      if (c->SimulationMode) {
        c->gameState = GameController::INGAME;
      } else if (box->GameState == "PREGAME") {
        c->gameState = GameController::PREGAME;
      } else if (box->GameState == "FINAL" || box->GameState == "FINAL/OT") {
        c->gameState = GameController::POSTGAME;
      } else {
        c->gameState = GameController::INGAME;
      }
    });
    return *c;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) W().Step(kFrame);
  }
  void StepSeconds(double seconds) { Step(static_cast<int>(seconds / kFrame + 0.5)); }
  // Steps until the condition holds, giving asynchronous transfers real time to finish.
  bool StepUntil(const std::function<bool()>& condition, int max_frames = 600) {
    for (int i = 0; i < max_frames; ++i) {
      if (condition()) return true;
      W().Step(kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  }
  // Steps until the next poll has run to its end (it fetched the drives document, or
  // failed to); returns the virtual time it began, or -1 when none came within
  // `max_seconds`. The documents arrive over several frames, given real time to travel.
  double NextPoll(double max_seconds = 8) {
    auto polls = [this] {
      int n = 0;
      for (const auto& r : server.Requests()) n += r.starts_with("/V2/Game/Drives/");
      for (const auto& line : log.lines()) n += line == "Error parsing Drive XML Response!";
      return n;
    };
    GameController* c = GameController::Instance();
    const int before = polls();
    for (int i = 0; i < static_cast<int>(max_seconds / kFrame); ++i) {
      W().Step(kFrame);
      if ((c && c->PollInFlight()) || polls() > before) {
        const double began = W().time().time;
        if (!StepUntil([c] { return !c || !c->PollInFlight(); }, 3000)) return -1;
        return began;
      }
    }
    return -1;
  }
  // Runs start-up frames until the poll's timer is armed.
  void UntilArmed() {
    GameController* c = GameController::Instance();
    ASSERT_TRUE(StepUntil([c] { return c && c->PollArmed(); })) << "start-up never armed the poll";
  }
  int LogCount(const std::string& line) const {
    int n = 0;
    for (const auto& l : log.lines()) n += l == line;
    return n;
  }

  engine::World& W() {
    if (!world_) {
      world_ = std::make_unique<engine::World>();
      // As the runner does: transfers complete at the start of a frame.
      world_->onFrameStart.Add([] { engine::net::Pump(); });
    }
    return *world_;
  }
  // Each case of a table runs in a fresh world (the old one and its scene go first).
  void NewWorld() {
    world_.reset();
    W();
    plays.clear();
    resets = boxes = 0;
  }

  FeedServer server;
  std::unique_ptr<engine::World> world_;
  engine::LogCapture log;
  RecordingBridge bridge;
  std::vector<std::string> plays;
  int resets = 0;
  int boxes = 0;
  bool fail_next_play_ = false;
  bool fail_next_box_ = false;
  std::filesystem::path dir_;
};

}  // namespace kiln::test
