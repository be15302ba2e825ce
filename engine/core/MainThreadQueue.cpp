/*
 * Holds posted callbacks in one mutex-guarded queue until Drain takes the whole batch and runs it.
 * The lock covers only the queue itself, not the callbacks.
 */
#include "engine/core/MainThreadQueue.h"

#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

namespace {
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
std::deque<std::function<void()>>& Items() {
  static std::deque<std::function<void()>> q;
  return q;
}
}  // namespace

void MainThreadQueue::Post(std::function<void()> work) {
  // Calling an empty function would throw in Drain, so it is dropped here.
  if (!work) return;
  std::lock_guard lock(Mutex());
  Items().push_back(std::move(work));
}

void MainThreadQueue::Drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(Mutex());
    // Swapping empties the shared queue in one step, so callbacks run unlocked and may call Post
    // without deadlock. Items already in the batch no longer count in Pending.
    batch.swap(Items());
  }
  for (auto& work : batch) {
    try {
      work();
    } catch (const std::exception& e) {
      Log(std::string("A callback handed to the main thread failed: ") + e.what());
    } catch (...) {
      Log("A callback handed to the main thread failed");
    }
  }
}

int MainThreadQueue::Pending() {
  std::lock_guard lock(Mutex());
  return static_cast<int>(Items().size());
}

}  // namespace engine
