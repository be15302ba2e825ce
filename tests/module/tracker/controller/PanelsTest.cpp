// The time-out advertisement's count-down, the loading screen's fades and the two exits,
// in the tracker scene on the virtual clock.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "module/tracker/panels/AdsPanel.h"
#include "module/tracker/panels/LoadingPanel.h"
#include "tests/module/tracker/controller/TrackerTestSupport.h"
#include "tests/support/TrackerPanels.h"

namespace kiln::test {
namespace {

using Lines = std::vector<std::string>;

class PanelsTest : public TrackerTest {
 protected:
  // Opens the tracker in live mode with advertisements on and runs it until the poll is armed, so
  // tests can measure polls from a known point. The panel pointers are looked up afterwards
  // because the objects belong to the opened scene. A failed assertion here skips the test body.
  void SetUp() override {
    controller = &Open({.game_id = kGame, .sim = 0, .ads = 1});
    UntilArmed();
    ads = Ads(*controller);
    group = ads->gameObject()->GetComponent<engine::ui::CanvasGroup>();
    ASSERT_NE(group, nullptr);
  }
  void Press(const std::string& path) {
    engine::GameObject* go = W().FindAnyByPath(path);
    // A failed assertion leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_NE(go, nullptr) << path;
    go->GetComponent<engine::ui::Button>()->Press();
  }
  // Steps frame by frame and records the count text each time it changes.
  std::vector<std::pair<std::string, float>> Ticks(double seconds) {
    std::vector<std::pair<std::string, float>> out;
    // Starts from the text shown now, so only later changes are recorded and not the current
    // value.
    std::string last = ads->TimerText->text;
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      Step();
      if (ads->TimerText->text != last) {
        last = ads->TimerText->text;
        // Text and fill are read in the same frame, so a pair shows whether the two move together.
        out.push_back({last, ads->fillImage->fillAmount()});
      }
    }
    return out;
  }

  // None of these three is owned here; they point into the scene that SetUp opened.
  GameController* controller = nullptr;
  AdsPanel* ads = nullptr;
  engine::ui::CanvasGroup* group = nullptr;
};

TEST_F(PanelsTest, CountDownRunsTenStepsWhileThePollWaits) {
  EXPECT_EQ(group->alpha, 0.0f);
  EXPECT_FALSE(group->interactable);
  controller->TriggerAdvertisements();
  EXPECT_TRUE(ads->startTimer);
  EXPECT_TRUE(controller->isShowingAdvertisement);
  EXPECT_EQ(ads->count, 10);
  EXPECT_EQ(ads->TimerText->text, "10");
  EXPECT_EQ(ads->fillImage->fillAmount(), 1.0f);
  EXPECT_TRUE(group->interactable);
  EXPECT_TRUE(group->blocksRaycasts);
  // Taken once the advertisement is up, as the base for showing that no poll reaches the server
  // while it counts down.
  const int polls = server.Count(DrivesPath());

  StepSeconds(1.0);
  EXPECT_FLOAT_EQ(group->alpha, 1.0f);
  // The fade-in takes about a second and the first tick comes a tenth later, so ten ticks end
  // about 9.1 seconds into this span; 9.3 leaves a small margin.
  const auto ticks = Ticks(9.3);
  ASSERT_EQ(ticks.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    // Traced at the ends: i = 0 expects "9" with a fill of 0.9, and i = 9 expects "0" with a fill
    // of 0.
    EXPECT_EQ(ticks[i].first, std::to_string(9 - i));
    EXPECT_NEAR(ticks[i].second, 0.9f - 0.1f * i, 1e-5);
  }
  // The last tick closed it: no more taps, the poll runs again, the panel fades out.
  EXPECT_FALSE(ads->startTimer);
  EXPECT_FALSE(controller->isShowingAdvertisement);
  EXPECT_FALSE(group->interactable);
  EXPECT_FALSE(group->blocksRaycasts);
  EXPECT_EQ(server.Count(DrivesPath()), polls);  // no poll while it showed
  StepSeconds(1.0);
  EXPECT_EQ(group->alpha, 0.0f);
  // The poll must come back by itself once the flag is cleared.
  EXPECT_GT(NextPoll(), 0);
}

TEST_F(PanelsTest, TicksFallATenthAndThenEverySecondAfterTheFadeIn) {
  ads->ShowAdvertisement();
  // Negative means that the fade-in has not finished yet; afterwards it holds the time of the
  // first frame at full alpha.
  double faded_in = -1;
  std::vector<double> at;
  std::string last = ads->TimerText->text;
  // Twelve seconds of frames cover the fade-in, the first tenth and nine further seconds, about
  // 10.1 in all, so an eleventh tick would be seen too.
  for (int i = 0; i < 12 * 60; ++i) {
    Step();
    if (faded_in < 0 && group->alpha >= 1.0f) faded_in = W().time().time;
    if (ads->TimerText->text != last) {
      last = ads->TimerText->text;
      at.push_back(W().time().time - faded_in);
    }
  }
  ASSERT_EQ(at.size(), 10u);
  // The first tick a tenth after the fade-in (the timer and the fade's completion each
  // land on a frame), then one a second.
  EXPECT_GE(at[0], 0.1 - 1e-6);
  // At sixty frames a second the upper limit is about 0.142 seconds.
  EXPECT_LE(at[0], 0.1 + 2.5 * kFrame);
  // Compares neighbouring ticks, each of which lands on a frame, so a gap may differ from one
  // second by one frame.
  for (int i = 1; i < 10; ++i) EXPECT_NEAR(at[i] - at[i - 1], 1.0, kFrame + 1e-6) << i;
}

TEST_F(PanelsTest, CloseDuringTheFadeInStopsInputAtOnceAndTicksDoNothing) {
  ads->ShowAdvertisement();
  // Half a second is inside the fade-in, before any tick has started.
  StepSeconds(0.5);
  Press("Canvas/AdsPanel/CloseButton");
  EXPECT_FALSE(controller->isShowingAdvertisement);
  EXPECT_FALSE(ads->startTimer);
  EXPECT_FALSE(group->interactable);
  EXPECT_FALSE(group->blocksRaycasts);
  // The fade-in still completes and starts the ticks; they find the count-down stopped.
  StepSeconds(5);
  EXPECT_EQ(ads->count, 10);
  EXPECT_EQ(ads->TimerText->text, "10");
  // The panel still ends up hidden, although the fade-in ran to its end after the close.
  EXPECT_EQ(group->alpha, 0.0f);
}

TEST_F(PanelsTest, TapOnTheAdvertisementOpensItsLinkAndKeepsCounting) {
  engine::host::AttachBridge(&bridge);
  ads->ShowAdvertisement();
  StepSeconds(2.2);
  // Ticks fall at about 1.1 and 2.1 seconds, so the count is 8 here and 7 a second later.
  // Comparing with the saved value keeps the check independent of that.
  const int count = ads->count;
  Press("Canvas/AdsPanel/AdsImage");
  EXPECT_EQ(bridge.calls.back(), "openURL " + server.Base() + "redirect/1/871117");
  EXPECT_TRUE(ads->startTimer);
  StepSeconds(1);
  EXPECT_EQ(ads->count, count - 1);
}

TEST_F(PanelsTest, SecondAdvertisementRestartsTheCountWithOneTimer) {
  ads->ShowAdvertisement();
  // Long enough for three ticks, so the count has reached 7 and the restart to 10 is visible.
  StepSeconds(3.2);
  ads->ShowAdvertisement();
  EXPECT_EQ(ads->TimerText->text, "10");
  StepSeconds(1.0);
  // The first timer would have ticked again about 0.9 seconds after the restart, inside this
  // second.
  EXPECT_EQ(ads->TimerText->text, "10");  // no old tick during the new fade-in
  const auto ticks = Ticks(3.0);
  ASSERT_EQ(ticks.size(), 3u);  // one tick a second, not two
  EXPECT_EQ(ticks[0].first, "9");
  EXPECT_EQ(ticks[2].first, "7");
}

TEST_F(PanelsTest, AdvertisementsOffShowNothing) {
  controller->showTimeOutAds = false;
  controller->TriggerAdvertisements();
  // The flag has to stay clear, because polls do nothing while it is set.
  EXPECT_FALSE(controller->isShowingAdvertisement);
  StepSeconds(2);
  EXPECT_EQ(group->alpha, 0.0f);
  EXPECT_GT(NextPoll(), 0);
}

TEST_F(PanelsTest, LoadingScreenFadesOutAndComesBackAtOnce) {
  LoadingPanel& loading = *Loading(*controller);
  engine::ui::CanvasGroup& g = *loading.canvasGroup;
  loading.HideScreen();
  EXPECT_FALSE(g.interactable);
  EXPECT_FALSE(g.blocksRaycasts);
  Step(9);  // 0.15 s: half-way
  EXPECT_GT(g.alpha, 0.0f);
  EXPECT_LT(g.alpha, 1.0f);
  // Shown again while it fades: at once, and the fade no longer pulls it down.
  loading.ShowScreen();
  EXPECT_EQ(g.alpha, 1.0f);
  EXPECT_TRUE(g.interactable);
  // Longer than the whole 0.3 second fade, so a fade still running would have lowered the alpha by
  // now.
  StepSeconds(0.5);
  EXPECT_EQ(g.alpha, 1.0f);
  loading.HideScreen();
  StepSeconds(0.3);
  EXPECT_EQ(g.alpha, 0.0f);
}

TEST_F(PanelsTest, LoadingPictureDownload) {
  LoadingPanel& loading = *Loading(*controller);
  // A copy of the sprite, kept to show that a failed download leaves the old picture in place.
  const engine::ui::Sprite before = loading.Image->texture;
  loading.DownloadScreen(std::string(kDeadBase) + "loading.png");
  // Matches both "Connect" and "connect" in the logged error. The download finishes over several
  // frames, hence the stepping.
  ASSERT_TRUE(StepUntil([&] { return log.Contains("onnect"); }));
  EXPECT_EQ(loading.Image->texture, before);
  // Drops the leading slash of kStore, since the server's base address already ends with one.
  loading.DownloadScreen(server.Base() + std::string(kStore).substr(1) +
                         "timeout_advertisement.png");
  ASSERT_TRUE(StepUntil([&] { return loading.Image->texture.picture != nullptr; }));
  EXPECT_EQ(loading.Image->texture.picture->width, 2);
}

TEST_F(PanelsTest, ExitSendsItsEventsThenQuits) {
  engine::host::AttachBridge(&bridge);
  // Hides the loading screen first, so an alpha of 1 after the press can only come from the exit.
  Loading(*controller)->canvasGroup->alpha = 0;
  const int released = W().releaseCount(), collected = W().collectCount();
  // Clears what start-up logged, so the check at the end sees only lines written by the exit.
  log.Clear();
  Press("Canvas/ExitButton");
  EXPECT_EQ(Loading(*controller)->canvasGroup->alpha, 1.0f);
  EXPECT_EQ(W().releaseCount(), released + 1);
  EXPECT_EQ(W().collectCount(), collected + 1);
  EXPECT_TRUE(W().quitRequested());
  const std::string A = BuildSettings::Get("analyticsServiceClass");
  const Lines statics = bridge.StaticCalls();
  // The order matters: the click is reported before the end of the page view. StaticCalls filters
  // out the activity lookups and instance calls made in between.
  EXPECT_EQ(statics,
            (Lines{"static " + A +
                       ".getIntentForTrackCustomWithResource(Activity#1, \"AR_BUTTON_CLICK\", "
                       "\"EXIT\", \"AR_GAMETRACKER\", \"\")",
                   "static " + A + ".getIntentForEndPageView(Activity#1)"}));
  EXPECT_TRUE(log.Contains("[NativeAnalytics] Calling qxAnalyticaEndPageView: "));
}

TEST_F(PanelsTest, ExitToGameCentreOpensTheStoredGame) {
  engine::host::AttachBridge(&bridge);
  Press("Canvas/GameCenterButton");
  const std::string A = BuildSettings::Get("analyticsServiceClass");
  const std::string D = BuildSettings::Get("dispatcherActivityClass");
  const std::string Q = BuildSettings::Get("quitActivityMethod");
  const Lines statics = bridge.StaticCalls();
  // The same two events as a plain exit come first, and the link is opened last of the static
  // calls.
  EXPECT_EQ(statics,
            (Lines{"static " + A +
                       ".getIntentForTrackCustomWithResource(Activity#1, \"AR_BUTTON_CLICK\", "
                       "\"GAMECENTER\", \"AR_GAMETRACKER\", \"\")",
                   "static " + A + ".getIntentForEndPageView(Activity#1)",
                   "static " + A +
                       ".openQXurl(Activity#1, \"qx-lgx-zt://feature/GT_GAME_CENTER?id=G1\")"}));
  // Protects the call to back() below, which is undefined on an empty vector.
  ASSERT_FALSE(bridge.calls.empty());
  // Finishing the activity has to be the very last call. Only the method is matched, because the
  // object's handle depends on how many objects were created before.
  EXPECT_NE(bridge.calls.back().find("." + Q + "()"), std::string::npos);
  EXPECT_TRUE(log.Contains("QuitToGameCenter"));
  EXPECT_EQ(Loading(*controller)->canvasGroup->alpha, 1.0f);
}

TEST_F(PanelsTest, SimulationControlsCallTheNavigation) {
  controller->DebugObject->SetActive(true);
  Press("Canvas/SimulationControls/NextDriveButton");
  Press("Canvas/SimulationControls/NextQuarterButton");
  // The indices move even though SetUp opened the tracker in live mode. Going to the next quarter
  // keeps the drive index, so both are 1 here.
  EXPECT_EQ(controller->driveIndexSimulation, 1);
  EXPECT_EQ(controller->quarterIndexSimulation, 1);
  Press("Canvas/SimulationControls/RestartButton");
  EXPECT_EQ(controller->driveIndexSimulation, 0);
  EXPECT_EQ(controller->quarterIndexSimulation, 0);
  // One reset of the field for each of the three presses.
  EXPECT_EQ(resets, 3);
}

}  // namespace
}  // namespace kiln::test
