/*
 * Keeps one process-wide tally of background jobs behind a mutex. Begin raises the running count;
 * releasing a token moves that job to the ended count and wakes the waiter. Await compares the
 * ended count with the value it stored on its previous return, so a job that ended between two
 * calls is not waited for.
 */
#include "engine/core/PendingWork.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace engine {

namespace {

struct Registry {
  std::mutex mutex;
  std::condition_variable ended_one;
  int running = 0;
  std::uint64_t ended = 0;
  std::uint64_t seen_by_waiter = 0;
};

Registry& Get() {
  // Never destroyed: workers may still let go of their tokens while the process exits.
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

PendingWork::Token& PendingWork::Token::operator=(Token&& other) noexcept {
  if (this != &other) {
    // The job held so far must end first: overwriting held_ would leave it counted as running for
    // good.
    Release();
    held_ = other.held_;
    other.held_ = false;
  }
  return *this;
}

void PendingWork::Token::Release() {
  if (!held_) return;
  held_ = false;
  Registry& r = Get();
  {
    std::lock_guard lock(r.mutex);
    --r.running;
    ++r.ended;
  }
  r.ended_one.notify_all();
}

PendingWork::Token PendingWork::Begin() {
  Registry& r = Get();
  std::lock_guard lock(r.mutex);
  ++r.running;
  Token token;
  token.held_ = true;
  return token;
}

int PendingWork::Count() {
  Registry& r = Get();
  std::lock_guard lock(r.mutex);
  return r.running;
}

std::uint64_t PendingWork::Ended() {
  Registry& r = Get();
  std::lock_guard lock(r.mutex);
  return r.ended;
}

void PendingWork::Await(double max_seconds) {
  Registry& r = Get();
  std::unique_lock lock(r.mutex);
  if (r.ended == r.seen_by_waiter && r.running > 0 && max_seconds > 0) {
    // One call blocks for a second at most: max_seconds of 5 still waits up to 1.
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(std::min(max_seconds, 1.0)));
    const std::uint64_t before = r.ended;
    r.ended_one.wait_for(lock, wait, [&] { return r.ended != before; });
  }
  r.seen_by_waiter = r.ended;
}

}  // namespace engine
