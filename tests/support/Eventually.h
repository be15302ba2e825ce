#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kiln::test {

// Waits for something that happens on its own clock (a mixer's device thread, another
// process); the deadline only keeps a broken run from hanging.
inline bool EventuallyTrue(const std::function<bool()>& condition,
                           std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

}  // namespace kiln::test
