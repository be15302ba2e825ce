// Delayed and repeating calls, and notifications.

#include "CoreTestSupport.h"

namespace engine::test {
namespace {

// Exercises calls that a component schedules for later and lists of callbacks that are called
// directly. Timed calls run from the frame loop, so these tests schedule a call, advance frames of
// a chosen length and compare when or how often it ran. A notification runs its callbacks inside
// the call itself and needs no world. The two also treat exceptions differently: a timed call's
// exception is logged, while a callback's reaches whoever made the call.
TEST_F(CoreTest, InvokeRunsOnceAfterItsDelay) {
  auto* p = MakeProbe("p")->GetComponent<Probe>();
  std::vector<double> at;
  p->Invoke([&] { at.push_back(world.time().time); }, 0.5f);
  Run(12, 0.125);
  EXPECT_EQ(at, (std::vector<double>{0.5}));
  EXPECT_EQ(world.timers().size(), 0u);
}

TEST_F(CoreTest, InvokeRepeatingWaitsTheDelayThenEveryPeriod) {
  auto* p = MakeProbe("p")->GetComponent<Probe>();
  std::vector<double> at;
  p->InvokeRepeating([&] { at.push_back(world.time().time); }, 1.0f, 0.25f);
  Run(16, 0.125);  // up to t = 2
  EXPECT_EQ(at, (std::vector<double>{1.0, 1.25, 1.5, 1.75, 2.0}));

  // A frame longer than the period runs the call once, not once per missed period.
  at.clear();
  // The call was due at 2.25, and this frame jumps from 2.0 to 3.0, past four due times.
  Run(1, 1.0);
  EXPECT_EQ(at, (std::vector<double>{3.0}));
  Run(2, 0.125);
  EXPECT_EQ(at, (std::vector<double>{3.0, 3.25}));
}

TEST_F(CoreTest, CancelInvokeStopsEveryCallOfThatComponentOnly) {
  auto* p = MakeProbe("p")->GetComponent<Probe>();
  auto* q = MakeProbe("q")->GetComponent<Probe>();
  int p_calls = 0, q_calls = 0;
  p->InvokeRepeating([&] { ++p_calls; }, 0, 0.1f);
  p->Invoke([&] { ++p_calls; }, 0.3f);
  q->InvokeRepeating([&] { ++q_calls; }, 0, 0.1f);
  Run(1, 0.1);
  p->CancelInvoke();
  Run(5, 0.1);
  // The cancel removes the pending single call as well. Otherwise it would have raised this count
  // within the next five frames.
  EXPECT_EQ(p_calls, 1);
  EXPECT_EQ(q_calls, 6);
}

TEST_F(CoreTest, ThrowingTimedCallIsLoggedAndKeepsRepeating) {
  auto* p = MakeProbe("p")->GetComponent<Probe>();
  int calls = 0;
  p->InvokeRepeating(
      [&] {
        ++calls;
        throw std::runtime_error("timer blew up");
      },
      0, 0.1f);
  // Its throw must not stop the pass either, as the repeating call added after it still has to run
  // every frame.
  p->Invoke([] { throw 42; }, 0);  // not even an exception type
  int other = 0;
  p->InvokeRepeating([&] { ++other; }, 0, 0.1f);
  Run(3, 0.1);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(other, 3);
  EXPECT_TRUE(log.Contains("timer blew up"));
}

TEST_F(CoreTest, TimedCallMayScheduleAndCancelWhileTimersRun) {
  auto* p = MakeProbe("p")->GetComponent<Probe>();
  std::vector<std::string> calls;
  p->Invoke(
      [&] {
        calls.push_back("first");
        // Scheduled while timers run: waits for the next frame even though it is due.
        p->Invoke([&] { calls.push_back("chained"); }, 0);
      },
      0);
  Run(1, 0.1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  Run(1, 0.1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "chained"}));

  calls.clear();
  p->InvokeRepeating(
      [&] {
        calls.push_back("self-cancel");
        // The call cancels itself while it is running, so its entry must stay usable until it
        // returns.
        p->CancelInvoke();
      },
      0, 0.1f);
  Run(3, 0.1);
  EXPECT_EQ(calls, (std::vector<std::string>{"self-cancel"}));
}

TEST(NotificationTest, CallsInOrderAndRemovesByToken) {
  Notification<int> n;
  std::vector<std::string> calls;
  n(1);  // empty: nothing happens
  auto a = n.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
  auto b = n.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
  n.Add([&](int v) { calls.push_back("c" + std::to_string(v)); });
  n(1);
  // Remove reports whether the token was still registered, so the repeat below returns false.
  EXPECT_TRUE(n.Remove(b));
  EXPECT_FALSE(n.Remove(b));
  n(2);
  EXPECT_TRUE(n.Remove(a));
  n(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2", "c3"}));
}

TEST(NotificationTest, ChangesDuringACallApplyFromTheNextCall) {
  Notification<> n;
  std::vector<std::string> calls;
  Notification<>::Token self = 0;
  // The callback reads the token through a reference, so the variable must exist before Add
  // returns its value.
  self = n.Add([&] {
    calls.push_back("once");
    n.Remove(self);
    // This runs after the callback has removed itself and still uses its captures, so the closure
    // must live until the call ends.
    n.Add([&] { calls.push_back("added"); });
  });
  n.Add([&] { calls.push_back("second"); });
  n();
  n();
  EXPECT_EQ(calls, (std::vector<std::string>{"once", "second", "second", "added"}));
}

TEST(NotificationTest, CallbackExceptionReachesTheCaller) {
  Notification<> n;
  bool later_ran = false;
  n.Add([] { throw std::runtime_error("listener failed"); });
  n.Add([&] { later_ran = true; });
  EXPECT_THROW(n(), std::runtime_error);
  // The exception leaves the call at the first callback, so those after it are skipped.
  EXPECT_FALSE(later_ran);
}

}  // namespace
}  // namespace engine::test
