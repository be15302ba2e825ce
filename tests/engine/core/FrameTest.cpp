// The order of one frame, physics steps, start hooks, components added while running,
// and pausing.

#include "CoreTestSupport.h"
#include "engine/core/Tween.h"

namespace engine::test {
namespace {

// Sets up one of everything in its first frame and, in the second, destroys a victim and
// asks for a scene load, so the second frame's trace shows the whole frame order.
class FrameDriver : public Component {
 public:
  // Set by the test before the first step, and destroyed by Update in frame 2.
  Ref<GameObject> victim;

  void Start() override { Trace().push_back("driver.Start"); }
  void FixedUpdate() override { Trace().push_back("driver.FixedUpdate"); }
  void Update() override {
    Trace().push_back("driver.Update");
    World& w = World::Current();
    if (w.time().frameCount == 1) {
      // With steps of 0.02 s this timer is due at 0.03 s, after frame 1 (0.02) and before the end
      // of frame 2 (0.04).
      Invoke([] { Trace().push_back("timer"); }, 0.01f);
      // The task runs up to its first await in frame 1 and leaves no trace until frame 2.
      StartTask(Steps());
      // Only the completion matters, so the getter and setter do nothing. A duration of 0.03 s
      // outlasts one step of 0.02 s but not two, which puts the end in frame 2.
      w.tweens()
          .Float(
              id(), [] { return 0.0f; }, [](float) {}, 1.0f, 0.03f)
          .OnComplete([] { Trace().push_back("tweenComplete"); });
      // Added during Update, this handler already runs in the same frame's render phase. It
      // belongs to the world, so it outlives the driver.
      w.onRender.Add([] { Trace().push_back("render"); });
      GameObject* late = w.CreateGameObject("late");
      late->AddComponent<Probe>()->frames = true;
    } else if (w.time().frameCount == 2) {
      // Both requests are deferred: the victim's hooks come after the end-of-frame task, and the
      // scene load comes after them.
      w.Destroy(victim.get());
      w.LoadScene(1);
    }
  }

 private:
  Task Steps() {
    co_await NextFrame();
    Trace().push_back("task");
    co_await EndOfFrame();
    Trace().push_back("endOfFrame");
  }
};

TEST_F(CoreTest, OneFrameRunsItsPhasesInOrder) {
  TempAssets assets;
  assets.WriteScene("first.json", {});
  assets.WriteScene("second.json", {"next"});
  assets.Write("scenes/scenes.json", {{"scenes", {"first.json", "second.json"}}});

  // Made before the driver, so its start hook comes first. Its per-frame hooks are not recorded.
  GameObject* victim = MakeProbe("victim");
  auto* driver = world.CreateGameObject("driver")->AddComponent<FrameDriver>();
  driver->victim = victim;
  // Drops the Awake and OnEnable entries of the setup, leaving only what the frames add.
  Trace().clear();

  world.Step(0.02);
  // A component added during the per-frame hooks is woken at once but not updated until
  // its start hook has run on the next frame.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"victim.Start", "driver.Start", "driver.Update",
                                               "late.Awake", "late.OnEnable", "render"}));
  Trace().clear();

  world.Step(0.02);
  // The physics phase comes before the start hooks, so "late" gets no FixedUpdate here although it
  // records frames. The driver's removal leaves no entry because it has no disable or destroy
  // hook.
  EXPECT_EQ(Trace(),
            (std::vector<std::string>{
                "driver.FixedUpdate", "late.Start", "driver.Update", "late.Update", "timer", "task",
                "tweenComplete", "render", "endOfFrame", "victim.OnDisable", "victim.OnDestroy",
                // the scene load at the very end takes the rest away
                "late.OnDisable", "late.OnDestroy", "next.Awake", "next.OnEnable"}));
  EXPECT_EQ(world.activeSceneIndex(), 1);
  Trace().clear();

  world.Step(0.02);
  // The driver went with the old scene, while the render handler stayed. The new probe is updated
  // too, but does not record it.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"next.Start", "render"}));
}

TEST_F(CoreTest, PhysicsStepsFiftyTimesASecondWhateverTheFrameRate) {
  struct Case {
    double dt;
    int frames;
  };
  // Each row adds up to one second: 2 frames of 0.5 s need 25 physics steps each, while at 0.001 s
  // one step falls due every 20 frames. The remainder has to carry over between frames, and
  // rounding in sums such as 60 times 1/60 must not lose a step.
  for (Case c : {Case{1.0 / 60, 60}, Case{0.02, 50}, Case{1.0 / 30, 30}, Case{0.1, 10},
                 Case{0.5, 2}, Case{0.001, 1000}}) {
    SCOPED_TRACE("dt " + std::to_string(c.dt));
    GameObject* go = MakeProbe("body");
    auto* probe = go->GetComponent<Probe>();
    world.Step(0);  // runs the start hook; no time passes
    int before = probe->fixed_updates;
    Run(c.frames, c.dt);
    EXPECT_EQ(probe->fixed_updates - before, 50);
    // The extra update is the one from the zero-length step.
    EXPECT_EQ(probe->updates, c.frames + 1);
    // Removes the body at once, so the next row starts without it.
    world.DestroyImmediate(go);
  }
}

TEST_F(CoreTest, StartRunsOnceBeforeTheFirstUpdateAndOnlyWhenShown) {
  GameObject* parent = world.CreateGameObject("parent");
  parent->SetActive(false);
  GameObject* hidden = MakeProbe("hidden", &parent->transform());
  MakeProbe("shown");
  Run(3);
  // Awake runs even under an inactive parent; OnEnable and Start wait until the object is shown.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"hidden.Awake", "shown.Awake", "shown.OnEnable",
                                               "shown.Start"}));
  EXPECT_EQ(hidden->GetComponent<Probe>()->updates, 0);

  Trace().clear();
  parent->SetActive(true);
  // OnEnable is called inside SetActive, before any frame, whereas Start waits for the next step.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"hidden.OnEnable"}));
  Run(1);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"hidden.OnEnable", "hidden.Start"}));
  EXPECT_EQ(hidden->GetComponent<Probe>()->updates, 1);

  // Hiding and showing again does not start it a second time.
  parent->SetActive(false);
  parent->SetActive(true);
  Run(1);
  EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "hidden.Start"), 1);
}

TEST_F(CoreTest, DisabledComponentGetsNoFramesUntilEnabled) {
  auto* probe = MakeProbe("p")->GetComponent<Probe>();
  Run(1);
  probe->SetEnabled(false);
  Run(2);
  EXPECT_EQ(probe->updates, 1);
  probe->SetEnabled(true);
  Run(2);
  // One update before disabling, none in the two disabled frames and two after. The trace below
  // shows OnEnable again but no second Start.
  EXPECT_EQ(probe->updates, 3);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.Start", "p.OnDisable",
                                               "p.OnEnable"}));
}

TEST_F(CoreTest, ThrowingHookIsLoggedAndTheFrameGoesOn) {
  auto* bad = MakeProbe("bad")->GetComponent<Probe>();
  auto* good = MakeProbe("good")->GetComponent<Probe>();
  bad->on_update = [] { throw std::runtime_error("boom"); };
  // An int is not a std::exception, so this handler checks that throws of other types are caught
  // as well.
  world.onRender.Add([] { throw 42; });
  world.onFrameStart.Add([] { throw std::runtime_error("input broke"); });
  Run(2);
  EXPECT_TRUE(log.Contains("Rendering failed"));
  EXPECT_TRUE(log.Contains("input broke"));
  EXPECT_EQ(good->updates, 2);
  // The probe counts before it calls on_update, so 2 means the throwing component was called again
  // in the second frame.
  EXPECT_EQ(bad->updates, 2);
  EXPECT_TRUE(log.Contains("boom"));
  EXPECT_TRUE(log.Contains("bad"));
}

TEST_F(CoreTest, PauseAndResumeReachShownComponentsAndTheNotification) {
  MakeProbe("shown");
  GameObject* hidden = MakeProbe("hidden");
  hidden->SetActive(false);
  std::vector<bool> notified;
  world.onPause.Add([&](bool p) { notified.push_back(p); });
  Trace().clear();

  world.SetPaused(true);
  world.SetPaused(true);  // no change, no calls
  EXPECT_TRUE(world.paused());
  world.SetPaused(false);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"shown.Pause(true)", "shown.Pause(false)"}));
  // The repeated SetPaused(true) adds no notification either.
  EXPECT_EQ(notified, (std::vector<bool>{true, false}));
}

TEST_F(CoreTest, AScopeMakesAWorldCurrentForFramesSteppedInTurn) {
  World* seen_in_first = nullptr;
  world.CreateGameObject("first")->AddComponent<Probe>()->on_update = [&] {
    seen_in_first = &World::Current();
  };
  {
    World second;  // made last, so current
    World* seen_in_second = nullptr;
    second.CreateGameObject("second")->AddComponent<Probe>()->on_update = [&] {
      seen_in_second = &World::Current();
    };
    // Two turns check that the scope can be entered again after the second world has run in
    // between.
    for (int turn = 0; turn < 2; ++turn) {
      {
        // Overrides the newer world for this block only; leaving it makes the second world current
        // again.
        World::Scope current(world);
        world.Step(0.02);
      }
      EXPECT_EQ(seen_in_first, &world);
      EXPECT_EQ(&World::Current(), &second);
      second.Step(0.02);
      EXPECT_EQ(seen_in_second, &second);
    }
  }
  // Destroying the second world gives the current place back to the first.
  EXPECT_EQ(&World::Current(), &world);
}

}  // namespace
}  // namespace engine::test
