#include "engine/core/Scheduler.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace detail {
void Suspend(Task::Handle h, Wait wait) {
  TaskRoot* root = h.promise().root;
  if (!root) throw std::logic_error("a task waited without being started by a component");
  root->resume_point = h;
  root->wait = std::move(wait);
  root->wait_frame = World::Current().time().frameCount;
  root->waiting = true;
}
}  // namespace detail

WaitAwaiter NextFrame() { return {Wait{Wait::Kind::kNextFrame, 0, {}}}; }

WaitAwaiter Seconds(double seconds) {
  return {Wait{Wait::Kind::kSeconds, World::Current().time().time + seconds, {}}};
}

WaitAwaiter EndOfFrame() { return {Wait{Wait::Kind::kEndOfFrame, 0, {}}}; }

WaitAwaiter Until(std::function<bool()> condition) {
  bool ready = condition && condition();
  return {Wait{Wait::Kind::kUntil, 0, std::move(condition)}, ready};
}

WaitAwaiter UntilReady(std::shared_future<void> work) {
  return Until(
      [work] { return work.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
}

TaskHandle::Awaiter TaskHandle::operator co_await() const {
  auto s = state_;
  return {Until([s] { return !s || s->done; })};
}

void TaskHandle::Stop() {
  if (state_ && !state_->done) World::Current().scheduler().Cancel(state_);
}

Scheduler::~Scheduler() { CancelAll(); }

TaskHandle Scheduler::Start(Task task, ObjectId owner) {
  auto state = std::make_shared<TaskHandle::State>();
  if (!task.valid()) {
    state->done = true;
    return TaskHandle(state);
  }
  auto r = std::make_unique<TaskRoot>();
  r->root = task.release();
  r->owner = owner;
  r->state = state;
  r->root.promise().root = r.get();
  TaskRoot& ref = *r;
  roots_.push_back(std::move(r));
  owners_.Add(owner);
  Resume(ref);
  Sweep();
  return TaskHandle(state);
}

void Scheduler::Resume(TaskRoot& r) {
  r.waiting = false;
  Task::Handle h = r.resume_point ? r.resume_point : r.root;
  r.resume_point = {};
  r.running = true;
  h.resume();
  r.running = false;
  if (r.cancelled || r.root.done()) {
    if (!r.cancelled && r.root.promise().exception) {
      try {
        std::rethrow_exception(r.root.promise().exception);
      } catch (const std::exception& e) {
        Log(std::string("A task ended with an error: ") + e.what());
      } catch (...) {
        Log("A task ended with an unknown error");
      }
      r.state->failed = true;
    }
    r.cancelled = true;
  }
}

bool Scheduler::Due(const TaskRoot& r, long long frame, double time) const {
  if (r.cancelled || !r.waiting || frame <= r.wait_frame) return false;
  switch (r.wait.kind) {
    case Wait::Kind::kNextFrame:
      return true;
    case Wait::Kind::kSeconds:
      return time >= r.wait.until_time;
    case Wait::Kind::kUntil:
      return !r.wait.condition || r.wait.condition();
    case Wait::Kind::kEndOfFrame:
      return false;
  }
  return false;
}

void Scheduler::RunDue(long long frame, double time) {
  ++depth_;
  std::vector<TaskRoot*> snapshot;
  snapshot.reserve(roots_.size());
  for (auto& r : roots_) snapshot.push_back(r.get());
  for (TaskRoot* r : snapshot) {
    bool due = false;
    try {
      due = Due(*r, frame, time);
    } catch (const std::exception& e) {
      Log(std::string("A task's wait condition failed: ") + e.what());
      r->cancelled = true;
    } catch (...) {
      Log("A task's wait condition failed with an unknown error");
      r->cancelled = true;
    }
    if (due) Resume(*r);
  }
  --depth_;
  Sweep();
}

void Scheduler::RunEndOfFrame(long long /*frame*/) {
  ++depth_;
  std::vector<TaskRoot*> due;
  for (auto& r : roots_) {
    if (!r->cancelled && r->waiting && r->wait.kind == Wait::Kind::kEndOfFrame) {
      due.push_back(r.get());
    }
  }
  for (TaskRoot* r : due) {
    if (!r->cancelled) Resume(*r);
  }
  --depth_;
  Sweep();
}

void Scheduler::CancelOwner(ObjectId owner) {
  if (!owners_.Has(owner)) return;
  for (auto& r : roots_) {
    if (r->owner == owner) r->cancelled = true;
  }
  Sweep();
}

void Scheduler::Cancel(const std::shared_ptr<TaskHandle::State>& state) {
  for (auto& r : roots_) {
    if (r->state == state) r->cancelled = true;
  }
  Sweep();
}

void Scheduler::CancelAll() {
  for (auto& r : roots_) r->cancelled = true;
  Sweep();
}

void Scheduler::Sweep() {
  // Roots are only removed outside a pass, so a pass's snapshot stays valid.
  if (depth_ > 0) return;
  for (auto it = roots_.begin(); it != roots_.end();) {
    TaskRoot& r = **it;
    if (r.cancelled && !r.running) {
      // Destroying the root frame also destroys the frames of tasks it was awaiting.
      auto h = std::exchange(r.root, {});
      r.state->done = true;
      owners_.Remove(r.owner);
      it = roots_.erase(it);
      if (h) h.destroy();
    } else {
      ++it;
    }
  }
}

}  // namespace engine
