#include <gtest/gtest.h>

#include "engine/net/RetryBackoff.h"

namespace {

TEST(RetryBackoffTest, WaitDoublesUpToTheLongestAndASuccessResets) {
  engine::net::RetryBackoff backoff(5, 30);
  EXPECT_FALSE(backoff.Due(1000));  // nothing failed
  double now = 0;
  const double waits[] = {5, 10, 20, 30, 30};
  for (double wait : waits) {
    backoff.Started();
    backoff.Failed(now);
    EXPECT_FALSE(backoff.Due(now + wait - 0.01));
    EXPECT_TRUE(backoff.Due(now + wait));
    now += wait;
  }
  backoff.Started();
  EXPECT_FALSE(backoff.Due(now + 1000));  // an attempt in progress is not started twice
  backoff.Succeeded();
  EXPECT_FALSE(backoff.Due(now + 1000));
  backoff.Failed(now);
  EXPECT_TRUE(backoff.Due(now + 5));  // from the first wait again
}

}  // namespace
