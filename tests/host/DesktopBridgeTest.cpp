/*
 * Drives a DesktopBridge with the calls a module makes and compares the JSON lines it hands to its
 * callback. A static call on the analytics class only makes an intent; its line appears once a
 * dispatcher object gets startIntent. The fixture's tests build the bridge with invented names,
 * while the last test takes them from BuildSettings and lets the module's own code call through
 * the attached bridge. That test also changes process-wide state (attached bridge, settings file,
 * stderr logging), which it has to set back at its end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/settings/SharedSettings.h"
#include "host/DesktopBridge.h"
#include "module/common/BuildSettings.h"
#include "module/launch/AppControllerBinding.h"
#include "module/launch/NativeAnalytics.h"

namespace kiln::host {
namespace {

using engine::host::BridgeError;
using engine::host::BridgeValue;
using engine::host::HostObject;
using nlohmann::json;

// The bridge learns these names from its constructor, so invented ones work as long as the calls
// use the same strings.
constexpr const char* kAnalytics = "test.Analytics";
constexpr const char* kDispatcher = "test.Dispatcher";
constexpr const char* kQuit = "finish";

class DesktopBridgeTest : public ::testing::Test {
 protected:
  HostObject Intent(const BridgeValue& v) { return std::get<HostObject>(v); }
  // Each call makes a new dispatcher, so an intent that was already started is refused even when
  // another dispatcher object starts it.
  void Start(const BridgeValue& intent) {
    bridge_.CallInstance(bridge_.New(kDispatcher, {}), "startIntent", {intent});
  }

  // Declared before bridge_, whose callback appends here: members are destroyed in reverse order,
  // so the list outlives the bridge.
  std::vector<json> lines_;
  DesktopBridge bridge_{kAnalytics, kDispatcher, kQuit,
                        [this](const json& j) { lines_.push_back(j); }};
};

TEST_F(DesktopBridgeTest, IntentsBecomeLinesInTheOrderTheyAreStarted) {
  HostObject activity = bridge_.CurrentActivity();
  BridgeValue start =
      bridge_.CallStatic(kAnalytics, "getIntentForStartPageView", {activity, "AR_GAMETRACKER", ""});
  // After the activity come two pairs: the first fills typeMajor and typeMinor, the second
  // resourceMajor and resourceMinor.
  BridgeValue custom = bridge_.CallStatic(kAnalytics, "getIntentForTrackCustomWithResource",
                                          {activity, "V", "", "AR_GAMETRACKER", ""});
  BridgeValue end = bridge_.CallStatic(kAnalytics, "getIntentForEndPageView", {activity});
  EXPECT_TRUE(lines_.empty());  // made, not started

  // Started in another order than made (custom before start), so the comparison below tells the
  // order of starting from the order of making.
  Start(custom);
  Start(start);
  Start(end);
  EXPECT_EQ(lines_, (std::vector<json>{
                        {{"intent", "analytics.custom"},
                         {"typeMajor", "V"},
                         {"typeMinor", ""},
                         {"resourceMajor", "AR_GAMETRACKER"},
                         {"resourceMinor", ""}},
                        {{"intent", "analytics.pageStart"},
                         {"resourceMajor", "AR_GAMETRACKER"},
                         {"resourceMinor", ""}},
                        {{"intent", "analytics.pageEnd"}},
                    }));
  EXPECT_FALSE(bridge_.endRequested());

  int to_back = 0;
  // The callback runs in addition to the line being written, and going to the back does not end
  // the run.
  bridge_.SetTaskToBack([&] { ++to_back; });
  EXPECT_EQ(bridge_.CallInstance(activity, "moveTaskToBack", {true}), BridgeValue{true});
  EXPECT_EQ(lines_.back(), (json{{"intent", "moveTaskToBack"}}));
  EXPECT_EQ(to_back, 1) << "the window goes to the background";
  EXPECT_FALSE(bridge_.endRequested());
}

TEST_F(DesktopBridgeTest, GameCentreLinkAndQuitActivityEndTheRun) {
  BridgeValue link = bridge_.CallStatic(kAnalytics, "openQXurl",
                                        {bridge_.CurrentActivity(), "qx-lgx-zt://x?id=20"});
  Start(link);
  EXPECT_TRUE(bridge_.endRequested());
  EXPECT_EQ(bridge_.endReason(), "gameCenter");
  EXPECT_EQ(lines_.back(), (json{{"intent", "gameCenter"}, {"url", "qx-lgx-zt://x?id=20"}}));

  // The run has already ended with "gameCenter"; the later quit replaces that reason.
  bridge_.CallInstance(bridge_.New(kDispatcher, {}), kQuit, {});
  EXPECT_EQ(bridge_.endReason(), "quitActivity");
  EXPECT_EQ(lines_.back(), (json{{"intent", "quitActivity"}}));
}

TEST_F(DesktopBridgeTest, CallsTheHostLacksAreErrors) {
  HostObject activity = bridge_.CurrentActivity();
  BridgeValue intent = bridge_.CallStatic(kAnalytics, "getIntentForEndPageView", {activity});
  // This first start succeeds, so the "start an intent twice" case below is a real second start.
  // Its line is then cleared so that the final check sees only what the failing calls wrote.
  Start(intent);
  lines_.clear();
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"unknown class",
       [&] {
         bridge_.CallStatic("no.Such", "openQXurl", {activity, "x"});
       }},
      {"unknown static method", [&] { bridge_.CallStatic(kAnalytics, "nope", {activity}); }},
      {"not the activity",
       [&] { bridge_.CallStatic(kAnalytics, "getIntentForEndPageView", {1LL}); }},
      {"argument count",
       [&] {
         bridge_.CallStatic(kAnalytics, "getIntentForEndPageView", {activity, "x"});
       }},
      {"argument kind",
       [&] {
         // 1LL stands where the first test passes a string; the argument count is right, so only
         // the kind is wrong.
         bridge_.CallStatic(kAnalytics, "getIntentForStartPageView", {activity, 1LL, ""});
       }},
      {"construct unknown class", [&] { bridge_.New("no.Such", {}); }},
      {"constructor arguments", [&] { bridge_.New(kDispatcher, {"x"}); }},
      {"unknown instance method",
       [&] { bridge_.CallInstance(bridge_.New(kDispatcher, {}), "nope", {}); }},
      {"start a non-intent", [&] { Start(activity); }},
      {"start an intent twice", [&] { Start(intent); }},
      {"method of another class", [&] { bridge_.CallInstance(activity, "startIntent", {intent}); }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(call(), BridgeError);
  }
  // A refused call must leave no trace: neither a line nor an end request.
  EXPECT_TRUE(lines_.empty());
  EXPECT_FALSE(bridge_.endRequested());
}

// The module's own calls, as they reach the desktop host.
TEST(DesktopBridgeModuleTest, AnswersWhatTheModuleSends) {
  engine::SetStderrLogging(false);
  char pattern[] = "/tmp/kiln_host_XXXXXX";
  // mkdtemp replaces the X's in place, so pattern has to be a writable array and is read only
  // after this call.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  engine::UseSettingsFile((dir / "settings.sqlite").string());
  // The characters &, = and # have a meaning of their own in a URL, so the id must arrive escaped:
  // 20&x=1#f becomes 20%26x%3D1%23f in the link checked below.
  engine::Settings().SetString("game_id", "20&x=1#f");

  std::vector<json> lines;
  DesktopBridge bridge(
      BuildSettings::Get("analyticsServiceClass"), BuildSettings::Get("dispatcherActivityClass"),
      BuildSettings::Get("quitActivityMethod"), [&](const json& j) { lines.push_back(j); });
  engine::host::AttachBridge(&bridge);
  {
    // The inner scope destroys the world and its components while the bridge is still attached.
    engine::World world;
    engine::LogCapture log;
    auto* a = world.CreateGameObject("NativeAnalytics")->AddComponent<NativeAnalytics>();
    a->ReportPageStart("AR_GAMETRACKER", "");
    a->TrackCustomWithResource("AR_BUTTON_CLICK", "GAMECENTER", "AR_GAMETRACKER", "");
    a->PageEnd("");
    // This one call gives two lines, gameCenter and then quitActivity, so the four calls here make
    // five lines.
    AppControllerBinding::QuitToGameCenter();
    EXPECT_FALSE(log.Contains("failed"));
  }
  // The bridge is a local variable, so it is detached before it goes out of scope.
  engine::host::AttachBridge(nullptr);
  engine::UseSettingsFile("");
  std::filesystem::remove_all(dir);
  engine::SetStderrLogging(true);

  std::vector<std::string> kinds;
  for (const auto& l : lines) kinds.push_back(l["intent"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"analytics.pageStart", "analytics.custom",
                                             "analytics.pageEnd", "gameCenter", "quitActivity"}));
  // Stops the test if lines are missing, since indexing lines[3] past the end would be undefined.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3]["url"], "qx-lgx-zt://feature/GT_GAME_CENTER?id=20%26x%3D1%23f");
  EXPECT_TRUE(bridge.endRequested());
}

}  // namespace
}  // namespace kiln::host
