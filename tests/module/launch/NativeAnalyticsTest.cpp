/*
 * Checks what NativeAnalytics sends to the host and what it logs, using one fixed run of a page
 * start, a click event and a page end. That run is repeated with a recording bridge attached, with
 * no bridge, with the debug flag set and with failing static calls, and the recorded calls and log
 * lines are compared afterwards. The bridge has to be attached before the run, because without one
 * the host steps and their log lines are skipped. The last test leaves the host aside and follows
 * which component Instance() returns across scene loads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "module/common/BuildSettings.h"
#include "module/launch/NativeAnalytics.h"
#include "tests/module/launch/LaunchTestSupport.h"

namespace kiln::test {
namespace {

using Lines = std::vector<std::string>;

class NativeAnalyticsTest : public LaunchTest {
 protected:
  // The new object lands among the world's roots, which is where the last test counts trackers.
  // The flag is set after the component is added but before any report is made.
  NativeAnalytics* MakeAnalytics(bool debug = false) {
    auto* a = world.CreateGameObject("NativeAnalytics")->AddComponent<NativeAnalytics>();
    a->debug = debug;
    return a;
  }

  // The tracker's own sequence: start, view event, one click, exit.
  static void TrackerRun(NativeAnalytics& a) {
    a.ReportPageStart("AR_GAMETRACKER", "");
    a.TrackCustomWithResource("AR_BUTTON_CLICK", "EXIT", "AR_GAMETRACKER", "");
    a.PageEnd("");
  }

  // The expected call strings are built from the same settings the tracker's calls follow, so a
  // changed class name needs no edit in the tests.
  const std::string analytics_ = BuildSettings::Get("analyticsServiceClass");
  const std::string dispatcher_ = BuildSettings::Get("dispatcherActivityClass");
  RecordingBridge bridge_;
  // Captures from the fixture's construction on, so the exact list comparisons also fail on a
  // stray line logged by other code during the test.
  engine::LogCapture log_;
};

TEST_F(NativeAnalyticsTest, HostCallsInOrderWithANewDispatcherForEachIntent) {
  engine::host::AttachBridge(&bridge_);
  NativeAnalytics* a = MakeAnalytics();
  TrackerRun(*a);

  const std::string A = analytics_, D = dispatcher_;
  // The number after # runs on over the objects the bridge hands out. The activity is 1 and keeps
  // it when asked for again, the first intent is 2 and its dispatcher 3. The service object made
  // for the custom event takes 4, though no later call names it, so that intent is 5 and its
  // dispatcher 6. The page end uses 7, 8 and 9 in the same way.
  EXPECT_EQ(bridge_.calls,
            (Lines{
                "currentActivity",
                "static " + A + ".getIntentForStartPageView(Activity#1, \"AR_GAMETRACKER\", \"\")",
                "new " + D + "()",
                D + "#3.startIntent(Intent#2)",
                // The service object is made before each custom event and page end.
                "new " + A + "()",
                "currentActivity",
                "static " + A +
                    ".getIntentForTrackCustomWithResource(Activity#1, \"AR_BUTTON_CLICK\", "
                    "\"EXIT\", \"AR_GAMETRACKER\", \"\")",
                "new " + D + "()",
                D + "#6.startIntent(Intent#5)",
                "new " + A + "()",
                "currentActivity",
                "static " + A + ".getIntentForEndPageView(Activity#1)",
                "new " + D + "()",
                D + "#9.startIntent(Intent#8)",
            }));
  EXPECT_EQ(log_.lines(),
            (Lines{
                "[NativeAnalytics] Calling qxAnalyticsStartPageView : False",
                "[NativeAnalytics] Calling qxAnalyticsTrackCustomWithResource: AR_BUTTON_CLICK, "
                "EXIT, AR_GAMETRACKER, ",
                "[NativeAnalytics] Getting Intent",
                "[NativeAnalytics] Staring Service",
                "[NativeAnalytics] Staring Service",
                "[NativeAnalytics] Calling qxAnalyticaEndPageView: ",
                "[NativeAnalytics] Getting Intent",
                "[NativeAnalytics] Staring Service",
            }));
  EXPECT_EQ(a->AnalyticsKey, "");
}

TEST_F(NativeAnalyticsTest, WithoutAHostOnlyTheCallingLinesAreLogged) {
  NativeAnalytics* a = MakeAnalytics();
  TrackerRun(*a);
  EXPECT_EQ(log_.lines(),
            (Lines{
                "[NativeAnalytics] Calling qxAnalyticsStartPageView : False",
                "[NativeAnalytics] Calling qxAnalyticsTrackCustomWithResource: AR_BUTTON_CLICK, "
                "EXIT, AR_GAMETRACKER, ",
                "[NativeAnalytics] Calling qxAnalyticaEndPageView: ",
            }));
  EXPECT_EQ(a->PageStart("AR_GAMETRACKER", ""), "");
}

TEST_F(NativeAnalyticsTest, DebugMakesNoLogLineAndNoHostCall) {
  // The bridge is attached here so that an empty call list can be put down to the debug flag and
  // not to a missing host.
  engine::host::AttachBridge(&bridge_);
  NativeAnalytics* a = MakeAnalytics(/*debug=*/true);
  TrackerRun(*a);
  EXPECT_EQ(a->PageStart("AR_GAMETRACKER", ""), "");
  EXPECT_TRUE(log_.lines().empty());
  EXPECT_TRUE(bridge_.calls.empty());
}

TEST_F(NativeAnalyticsTest, HostErrorIsLoggedAndTheFrameGoesOn) {
  engine::host::AttachBridge(&bridge_);
  // The intents come from static calls, so failing those leaves each report with nothing to start.
  bridge_.fail_static = true;
  NativeAnalytics* a = MakeAnalytics();
  bool rendered = false;
  // The reports run inside a frame callback, so an error that escaped them would keep the same
  // frame from reaching onRender.
  world.onFrameStart.Add([&] { TrackerRun(*a); });
  world.onRender.Add([&] { rendered = true; });

  Step();
  EXPECT_TRUE(rendered);
  EXPECT_TRUE(log_.Contains("[NativeAnalytics] Page start: the host call failed"));
  EXPECT_TRUE(log_.Contains("[NativeAnalytics] Custom event: the host call failed"));
  EXPECT_TRUE(log_.Contains("[NativeAnalytics] Page end: the host call failed"));
  // Nothing is started with an intent that never came.
  for (const auto& call : bridge_.calls) EXPECT_EQ(call.find("startIntent"), std::string::npos);
}

TEST_F(NativeAnalyticsTest, InstanceIsTheFirstLiveOneAndOutlivesSceneLoads) {
  world.LoadSceneImmediate(3);  // the tracker scene carries one
  NativeAnalytics* first = NativeAnalytics::Instance();
  ASSERT_NE(first, nullptr);
  // The Ref turns false once its object is destroyed, so it can be tested after the loads, when a
  // raw pointer might dangle.
  engine::Ref<NativeAnalytics> first_ref = first;

  MakeAnalytics();
  EXPECT_EQ(NativeAnalytics::Instance(), first);

  world.LoadSceneImmediate(0);
  world.LoadSceneImmediate(3);  // brings another copy, which stays alive too
  ASSERT_TRUE(first_ref);
  EXPECT_EQ(NativeAnalytics::Instance(), first);
  int alive = 0;
  for (auto* root : world.roots())
    alive += root->gameObject()->GetComponent<NativeAnalytics>() ? 1 : 0;
  // One came with the first load of scene 3, one from MakeAnalytics and one with the second load
  // of scene 3.
  EXPECT_EQ(alive, 3);
}

}  // namespace
}  // namespace kiln::test
