// Work in flight on other threads, as a virtual clock waits for it: the wait ends when a job
// ends, never waits with nothing in flight, and does not wait again for a result that is
// already in.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "engine/core/PendingWork.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(PendingWorkTest, TheWaitEndsWithTheJobOrItsBound) {
  PendingWork::Await(0);  // forget what ended before this test
  ASSERT_EQ(PendingWork::Count(), 0);

  // Nothing in flight: no wait at all.
  auto start = Clock::now();
  PendingWork::Await(0.9);
  EXPECT_LT(SecondsSince(start), 0.45);

  // A job that takes 50 ms: the wait ends with it, well before its bound.
  std::promise<void> go;
  std::future<int> job = std::async(std::launch::async, PendingWork::Counted([&go] {
                                      go.get_future().wait();
                                      std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                      return 7;
                                    }));
  EXPECT_EQ(PendingWork::Count(), 1);
  go.set_value();
  start = Clock::now();
  PendingWork::Await(0.9);
  EXPECT_LT(SecondsSince(start), 0.6);
  EXPECT_EQ(PendingWork::Count(), 0);
  EXPECT_EQ(job.get(), 7);

  // A job that does not end: the wait ends at its bound.
  PendingWork::Token stuck = PendingWork::Begin();
  start = Clock::now();
  PendingWork::Await(0.05);
  EXPECT_GE(SecondsSince(start), 0.045);
  stuck.Release();
  stuck.Release();  // once only
  EXPECT_EQ(PendingWork::Count(), 0);
}

TEST(PendingWorkTest, AResultThatCameInBeforeTheWaitIsNotWaitedForAgain) {
  PendingWork::Await(0);
  PendingWork::Token other = PendingWork::Begin();  // something else still in flight
  {
    PendingWork::Token quick = PendingWork::Begin();
    PendingWork::Token moved = std::move(quick);
    EXPECT_FALSE(quick.held());
    EXPECT_EQ(PendingWork::Count(), 2);
  }  // ended during the frame, before the loop waits
  EXPECT_EQ(PendingWork::Count(), 1);
  auto start = Clock::now();
  PendingWork::Await(0.9);  // the next frame takes that result at once
  EXPECT_LT(SecondsSince(start), 0.45);
  // Now only the other job is left; this wait runs to its bound.
  start = Clock::now();
  PendingWork::Await(0.05);
  EXPECT_GE(SecondsSince(start), 0.045);
}

}  // namespace
}  // namespace engine
