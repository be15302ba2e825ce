/*
 * Doubles the wait with each failure in a row: 5 and 120 give 5, 10, 20, 40, 80, then 120.
 */
#include "engine/net/RetryBackoff.h"

#include <algorithm>

namespace engine::net {

void RetryBackoff::Failed(double now) {
  running_ = false;
  double wait = first_;
  for (int i = 0; i < failures_ && wait < longest_; ++i) wait *= 2;
  next_ = now + std::min(wait, longest_);
  ++failures_;
}

void RetryBackoff::Succeeded() {
  running_ = false;
  failures_ = 0;
  next_ = 0;
}

}  // namespace engine::net
