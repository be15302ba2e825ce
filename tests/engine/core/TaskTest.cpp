// Tasks: every kind of wait, awaiting other tasks, the owner's destruction, and errors.

#include "CoreTestSupport.h"

namespace engine::test {
namespace {

// Counts destroyed instances, so a test can tell that a task's frame was freed.
struct FrameGuard {
  // The count is shared by the whole program, so the fixture sets it back to zero for each test.
  static inline int destroyed = 0;
  ~FrameGuard() { ++destroyed; }
};

// Gives each test a live component that owns tasks and a list in which task bodies record their
// progress. StartTask runs a body up to its first wait, and Run then advances frames so that the
// scheduler can resume it. The expected lists therefore check both the order of resumption and the
// frame on which it happens.
class TaskTest : public CoreTest {
 protected:
  TaskTest() { FrameGuard::destroyed = 0; }
  Probe* owner = MakeProbe("owner")->GetComponent<Probe>();
  std::vector<std::string> steps;
};

TEST_F(TaskTest, EachWaitResumesOnItsFrame) {
  bool flag = false;
  // The closure has a name because a coroutine lambda reaches its captures through the closure
  // object. A temporary closure would be gone by the time the task resumes.
  auto body = [&]() -> Task {
    steps.push_back("begin@" + std::to_string(World::Current().time().frameCount));
    co_await NextFrame();
    steps.push_back("next@" + std::to_string(World::Current().time().frameCount));
    co_await Seconds(0.5);
    steps.push_back("seconds@" + std::to_string(World::Current().time().frameCount));
    co_await Until([&] { return flag; });
    steps.push_back("until@" + std::to_string(World::Current().time().frameCount));
    co_await Until([] { return true; });  // already true: no wait at all
    co_await EndOfFrame();
    steps.push_back("eof@" + std::to_string(World::Current().time().frameCount));
  };
  // This marks the render point of each frame, so the list can show that the end-of-frame wait
  // resumes after it.
  world.onRender.Add([&] { steps.push_back("render"); });
  TaskHandle h = owner->StartTask(body());
  EXPECT_EQ(steps, (std::vector<std::string>{"begin@0"}));  // runs to its first wait at once
  EXPECT_FALSE(h.done());

  Run(1, 0.125);  // frame 1: the wait for 0.5 s begins at t = 0.125
  // The wait is due at 0.125 + 0.5 = 0.625, which is frame 5. Steps of 0.125 are exact in binary,
  // so no rounding can move this by a frame.
  Run(4, 0.125);  // t = 0.625 at frame 5
  Run(2, 0.125);
  flag = true;
  Run(1, 0.125);  // frame 8
  // Only the last three entries are compared with "render" left in. The markers of the earlier
  // frames are erased below.
  std::vector<std::string> tail(steps.end() - 3, steps.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"until@8", "render", "eof@8"}));
  std::erase(steps, "render");
  EXPECT_EQ(steps,
            (std::vector<std::string>{"begin@0", "next@1", "seconds@5", "until@8", "eof@8"}));
  EXPECT_TRUE(h.done());
  EXPECT_FALSE(h.failed());
}

TEST_F(TaskTest, SecondsCountFromWhenTheWaitBegins) {
  Run(10, 0.1);  // t = 1.0
  std::vector<double> at;
  auto body = [&]() -> Task {
    co_await Seconds(0.25);
    at.push_back(World::Current().time().time);
  };
  owner->StartTask(body());
  Run(5, 0.1);
  ASSERT_EQ(at.size(), 1u);
  // The wait starts at t = 1.0 and is due at 1.25. Frames fall at 1.1, 1.2 and 1.3, so the last of
  // these is the first one late enough.
  EXPECT_NEAR(at[0], 1.3, 1e-9);
}

TEST_F(TaskTest, AwaitingATaskRunsItToItsEndInsideTheCaller) {
  auto child = [&](int n) -> Task {
    FrameGuard guard;
    for (int i = 0; i < n; ++i) {
      steps.push_back("child" + std::to_string(i));
      co_await NextFrame();
    }
  };
  auto failing = []() -> Task {
    co_await NextFrame();
    throw std::runtime_error("child failed");
  };
  auto parent = [&]() -> Task {
    // The child's waits suspend the parent as well. The next step is recorded only after both
    // rounds of the child's loop have ended.
    co_await child(2);
    steps.push_back("parent after child");
    try {
      // The child's exception is rethrown at this co_await. Because the parent catches it here,
      // the parent's own handle does not count as failed.
      co_await failing();
    } catch (const std::exception& e) {
      steps.push_back(std::string("caught: ") + e.what());
    }
  };
  TaskHandle h = owner->StartTask(parent());
  Run(5);
  EXPECT_EQ(steps, (std::vector<std::string>{"child0", "child1", "parent after child",
                                             "caught: child failed"}));
  EXPECT_EQ(FrameGuard::destroyed, 1);
  EXPECT_TRUE(h.done());
  EXPECT_FALSE(h.failed());
}

TEST_F(TaskTest, AwaitingAHandleWaitsForTheOtherTask) {
  auto slow = [&]() -> Task {
    co_await Seconds(0.3);
    steps.push_back("slow done");
  };
  TaskHandle slow_handle = owner->StartTask(slow());
  auto waiter = [&]() -> Task {
    // The handle is captured by reference and belongs to a task of another component, so this
    // waits for that task without taking it over.
    co_await slow_handle;
    steps.push_back("waiter resumed");
    co_await TaskHandle();  // an empty handle counts as done
    steps.push_back("empty handle passed");
  };
  Probe* other = MakeProbe("other")->GetComponent<Probe>();
  TaskHandle waiter_handle = other->StartTask(waiter());
  // Two frames reach t = 0.2, short of the 0.3 s wait, so neither task has recorded anything yet.
  Run(2, 0.1);
  EXPECT_TRUE(steps.empty());
  Run(4, 0.1);
  EXPECT_EQ(steps,
            (std::vector<std::string>{"slow done", "waiter resumed", "empty handle passed"}));
  EXPECT_TRUE(waiter_handle.done());

  // A stopped task counts as done for whoever waits on it.
  steps.clear();
  auto forever = []() -> Task {
    for (;;) co_await NextFrame();
  };
  TaskHandle endless = owner->StartTask(forever());
  auto after = [&]() -> Task {
    co_await endless;
    steps.push_back("stopped one passed");
  };
  other->StartTask(after());
  Run(3);
  EXPECT_TRUE(steps.empty());
  endless.Stop();
  Run(2);
  EXPECT_EQ(steps, (std::vector<std::string>{"stopped one passed"}));
}

TEST_F(TaskTest, OwnerDestroyedEndsTheTaskAndFreesItsFrames) {
  auto inner = [&]() -> Task {
    FrameGuard guard;
    for (;;) {
      steps.push_back("inner");
      co_await NextFrame();
    }
  };
  auto outer = [&]() -> Task {
    FrameGuard guard;
    // While inner runs, outer stays suspended here. Ending the task must therefore free a chain of
    // two frames, not just the innermost one.
    co_await inner();
    steps.push_back("never");
  };
  TaskHandle h = owner->StartTask(outer());
  Run(2);
  EXPECT_EQ(FrameGuard::destroyed, 0);
  world.Destroy(owner->gameObject());
  // The destruction is carried out by the time this frame ends, and the task ends with its owner.
  Run(1);
  EXPECT_TRUE(h.done());
  EXPECT_EQ(FrameGuard::destroyed, 2);  // both the awaited and the awaiting frame
  size_t seen = steps.size();
  Run(3);
  EXPECT_EQ(steps.size(), seen);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "never"), 0);
  EXPECT_EQ(world.scheduler().size(), 0u);
}

TEST_F(TaskTest, StopAllTasksEndsOnlyThatComponentsTasks) {
  int mine = 0, theirs = 0;
  auto counter = [](int* n) -> Task {
    for (;;) {
      ++*n;
      co_await NextFrame();
    }
  };
  Probe* other = MakeProbe("other")->GetComponent<Probe>();
  owner->StartTask(counter(&mine));
  other->StartTask(counter(&theirs));
  Run(2);
  owner->StopAllTasks();
  Run(2);
  // The first count comes from StartTask itself: 1 + 2 frames = 3 for the stopped task, and 1 + 2
  // + 2 = 5 for the other.
  EXPECT_EQ(mine, 3);
  EXPECT_EQ(theirs, 5);
}

TEST_F(TaskTest, EscapingExceptionIsLoggedAndEndsOnlyThatTask) {
  int survivor_steps = 0;
  auto thrower = [&]() -> Task {
    FrameGuard guard;
    co_await NextFrame();
    throw std::runtime_error("bad feed");
  };
  auto survivor = [&]() -> Task {
    for (;;) {
      ++survivor_steps;
      co_await NextFrame();
    }
  };
  auto throws_at_once = []() -> Task {
    throw std::runtime_error("at once");
    // This is never reached, but it makes the lambda a coroutine. Without it the exception would
    // leave the call itself before StartTask had a task to run.
    co_return;
  };
  TaskHandle bad = owner->StartTask(thrower());
  TaskHandle good = owner->StartTask(survivor());
  TaskHandle early = owner->StartTask(throws_at_once());
  // The failure is already visible here, before any frame has run, and StartTask did not let the
  // exception through to its caller.
  EXPECT_TRUE(early.failed());
  Run(3);
  EXPECT_TRUE(bad.done());
  EXPECT_TRUE(bad.failed());
  EXPECT_FALSE(good.done());
  // One step at the start and one in each of three frames make 4, so the neighbour's failure cost
  // this task no turn.
  EXPECT_EQ(survivor_steps, 4);
  EXPECT_EQ(FrameGuard::destroyed, 1);
  EXPECT_TRUE(log.Contains("bad feed"));
  EXPECT_TRUE(log.Contains("at once"));
}

TEST_F(TaskTest, ThrowingConditionEndsTheTaskWithALogLine) {
  auto body = [&]() -> Task {
    co_await Until([]() -> bool { throw std::runtime_error("condition broke"); });
    steps.push_back("never");
  };
  // A condition that throws at once throws out of the task's first run.
  auto later = [&]() -> Task {
    co_await NextFrame();
    int calls = 0;
    // The first check returns false and suspends the task, so the throw comes from a later check
    // of the condition. The counter lives in the suspended coroutine's frame, which keeps the
    // reference valid between checks.
    co_await Until([&calls]() -> bool {
      if (++calls > 1) throw std::runtime_error("condition broke later");
      return false;
    });
    steps.push_back("never");
  };
  auto odd = [&]() -> Task {
    co_await NextFrame();
    int calls = 0;
    co_await Until([&calls]() -> bool {
      // A handler for std::exception alone would miss this, so the task ends only if other thrown
      // types are caught too.
      if (++calls > 1) throw 42;  // not even an exception type
      return false;
    });
    steps.push_back("never");
  };
  TaskHandle first = owner->StartTask(body());
  TaskHandle second = owner->StartTask(later());
  TaskHandle third = owner->StartTask(odd());
  Run(4);
  EXPECT_TRUE(first.done());
  EXPECT_TRUE(second.done());
  EXPECT_TRUE(third.done());
  EXPECT_TRUE(steps.empty());
  EXPECT_TRUE(log.Contains("condition broke later"));
}

TEST_F(TaskTest, TasksRunInStartOrderAndStartsOrStopsDuringAPassTakeEffectAtOnce) {
  TaskHandle c_handle;
  TaskHandle d_handle;
  // The name is taken by value, so the coroutine's frame holds its own copy. A reference to the
  // caller's temporary would dangle after the first wait.
  auto loop = [&](std::string name, int frames) -> Task {
    FrameGuard guard;
    for (int i = 0; i < frames; ++i) {
      steps.push_back(name + std::to_string(World::Current().time().frameCount));
      co_await NextFrame();
    }
  };
  auto starter = [&]() -> Task {
    FrameGuard guard;
    for (;;) {
      const long long frame = World::Current().time().frameCount;
      steps.push_back("B" + std::to_string(frame));
      if (frame == 2) {
        c_handle.Stop();  // C comes later in this pass: it does not run again
        // D runs to its first wait inside this call, which is why D2 follows B2 in the same frame.
        d_handle = owner->StartTask(loop("D", 3));
      }
      co_await NextFrame();
    }
  };
  TaskHandle a = owner->StartTask(loop("A", 3));
  TaskHandle b = owner->StartTask(starter());
  // B already holds a reference to this handle but reads it only on frame 2, long after it is
  // filled in here.
  c_handle = owner->StartTask(loop("C", 10));
  EXPECT_EQ(world.scheduler().size(), 3u);
  Run(5);
  // A records on frames 0 to 2 and ends when it is resumed on frame 3. D does the same from frame
  // 2 and ends on frame 5, leaving B alone.
  EXPECT_EQ(steps, (std::vector<std::string>{"A0", "B0", "C0", "A1", "B1", "C1", "A2", "B2", "D2",
                                             "B3", "D3", "B4", "D4", "B5"}));
  EXPECT_TRUE(a.done());
  EXPECT_TRUE(c_handle.done());
  EXPECT_TRUE(d_handle.done());
  EXPECT_FALSE(b.done());
  EXPECT_EQ(FrameGuard::destroyed, 3);  // A, C and D freed; B still runs
  EXPECT_EQ(world.scheduler().size(), 1u);
  b.Stop();
  // Stop frees the coroutine's frame at once, since no further frame has run before this check.
  EXPECT_EQ(FrameGuard::destroyed, 4);
  EXPECT_EQ(world.scheduler().size(), 0u);
  b.Stop();  // a second stop of an ended task changes nothing
}

TEST_F(TaskTest, EndOfFrameWaitsRunOncePerFrameInStartOrderAndStopsBetweenThemHold) {
  TaskHandle second;
  auto first = [&]() -> Task {
    for (int i = 0; i < 2; ++i) {
      co_await EndOfFrame();
      steps.push_back("first@" + std::to_string(World::Current().time().frameCount));
      // Both tasks wait for the end of frame 1 and this one started first, so the other is stopped
      // just before its turn in the same pass.
      if (i == 0) second.Stop();
    }
  };
  auto other = [&]() -> Task {
    co_await EndOfFrame();
    steps.push_back("second@" + std::to_string(World::Current().time().frameCount));
  };
  auto quick = [&]() -> Task {
    steps.push_back("quick");
    co_return;
  };
  owner->StartTask(first());
  second = owner->StartTask(other());
  for (int i = 0; i < 100; ++i) owner->StartTask(quick());  // each ends at once
  // Tasks that end inside StartTask leave no entry behind, so only the two waiting ones are
  // counted.
  EXPECT_EQ(world.scheduler().size(), 2u);
  Run(3);
  std::erase(steps, "quick");
  // The second wait begins during the end-of-frame pass of frame 1 and is answered in frame 2, not
  // again in the same pass.
  EXPECT_EQ(steps, (std::vector<std::string>{"first@1", "first@2"}));
  EXPECT_EQ(world.scheduler().size(), 0u);
}

}  // namespace
}  // namespace engine::test
