/*
 * Steps coroutine tasks by frame. Start wraps a task in a TaskRoot and runs it to its first wait;
 * detail::Suspend records on that root where to continue and when, and RunDue and RunEndOfFrame
 * resume the roots whose wait is over. Ending takes two steps: End marks and queues a root, then
 * Sweep frees it once no pass is under way and it is not running. depth_ counts the passes in
 * progress and gaps_ the null slots in roots_.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>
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
  // `h` may be a nested task's frame. It must be the one resumed, since the outer frames are
  // suspended until it finishes.
  root->resume_point = h;
  root->wait = std::move(wait);
  root->wait_frame = World::Current().time().frameCount;
  root->waiting = true;
  root->scheduler->Suspended(*root);
}
}  // namespace detail

WaitAwaiter NextFrame() { return {Wait{Wait::Kind::kNextFrame, 0, {}}}; }

WaitAwaiter Seconds(double seconds) {
  return {Wait{Wait::Kind::kSeconds, World::Current().time().time + seconds, {}}};
}

WaitAwaiter EndOfFrame() { return {Wait{Wait::Kind::kEndOfFrame, 0, {}}}; }

WaitAwaiter Until(std::function<bool()> condition) {
  // A condition that already holds skips the suspension. An empty one is not ready here, but Due
  // treats it as met, so it waits one frame.
  bool ready = condition && condition();
  return {Wait{Wait::Kind::kUntil, 0, std::move(condition)}, ready};
}

WaitAwaiter UntilReady(std::shared_future<void> work) {
  return Until(
      [work] { return work.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
}

TaskHandle::Awaiter TaskHandle::operator co_await() const {
  // The shared state outlives the TaskRoot, so a task can still be awaited after it has been
  // freed. A failed task also counts as done.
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
  r->scheduler = this;
  r->slot = roots_.size();
  r->root.promise().root = r.get();
  state->root = r.get();
  TaskRoot& ref = *r;
  roots_.push_back(std::move(r));
  owners_.Add(owner);
  Resume(ref);
  // Does nothing when Start is called from inside a pass; the pass sweeps at its end.
  Sweep();
  return TaskHandle(state);
}

void Scheduler::Suspended(TaskRoot& r) {
  if (r.wait.kind == Wait::Kind::kEndOfFrame && !r.at_end_of_frame) {
    r.at_end_of_frame = true;
    end_of_frame_.push_back(&r);
  }
}

void Scheduler::Resume(TaskRoot& r) {
  r.waiting = false;
  Task::Handle h = r.resume_point ? r.resume_point : r.root;
  // Cleared before resuming, because the task's next wait writes a new resume point during
  // h.resume().
  r.resume_point = {};
  r.running = true;
  h.resume();
  r.running = false;
  // A task can be cancelled while it runs, by itself for instance; its exception is then not
  // logged. Errors of nested tasks arrive here only if the awaiting tasks let them through.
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
    End(r);
  }
}

bool Scheduler::Due(const TaskRoot& r, long long frame, double time) const {
  // A wait never ends in the frame it began: Seconds(0) recorded in frame 10 is first due in frame
  // 11.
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
  // Tasks started during the pass are appended and wait for the next frame.
  const std::size_t n = roots_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The TaskRoot stays at its address when a resumed task starts others and roots_ grows.
    TaskRoot* r = roots_[i].get();
    if (!r) continue;
    bool due = false;
    try {
      due = Due(*r, frame, time);
    } catch (const std::exception& e) {
      Log(std::string("A task's wait condition failed: ") + e.what());
      End(*r);
    } catch (...) {
      Log("A task's wait condition failed with an unknown error");
      End(*r);
    }
    if (due) Resume(*r);
  }
  --depth_;
  Sweep();
  Compact();
}

void Scheduler::RunEndOfFrame(long long /*frame*/) {
  if (end_of_frame_.empty()) return;
  ++depth_;
  // In start order; a task that waits for the end of the frame again goes on the next one.
  std::vector<TaskRoot*> due = std::move(end_of_frame_);
  end_of_frame_.clear();
  std::sort(due.begin(), due.end(),
            [](const TaskRoot* a, const TaskRoot* b) { return a->slot < b->slot; });
  // The flags must match the emptied list: Free looks up a flagged root in end_of_frame_, and a
  // task that waits again is only listed if its flag is clear.
  for (TaskRoot* r : due) r->at_end_of_frame = false;
  for (TaskRoot* r : due) {
    // An earlier task in this loop may have cancelled this one. Its root is still allocated, as
    // sweeping waits for the pass to end.
    if (!r->cancelled && r->waiting && r->wait.kind == Wait::Kind::kEndOfFrame) Resume(*r);
  }
  --depth_;
  Sweep();
}

void Scheduler::CancelOwner(ObjectId owner) {
  if (!owners_.Has(owner)) return;
  for (auto& r : roots_) {
    if (r && r->owner == owner) End(*r);
  }
  Sweep();
}

void Scheduler::Cancel(const std::shared_ptr<TaskHandle::State>& state) {
  if (state && state->root && state->root->scheduler == this) End(*state->root);
  Sweep();
}

void Scheduler::CancelAll() {
  for (auto& r : roots_) {
    if (r) End(*r);
  }
  Sweep();
}

void Scheduler::End(TaskRoot& r) {
  // Keeps a root from being queued twice and so freed twice.
  if (r.cancelled) return;
  r.cancelled = true;
  ended_.push_back(&r);
}

void Scheduler::Sweep() {
  // Frames are only destroyed outside a pass, so a pass never meets a freed task; a task
  // that is running is destroyed once it has suspended.
  if (depth_ > 0 || ended_.empty()) return;
  // Destroying frames runs destructors that may end further tasks, so the loop works on a list of
  // its own.
  std::vector<TaskRoot*> ended = std::move(ended_);
  ended_.clear();
  if (ended.size() > 1) {
    std::sort(ended.begin(), ended.end(),
              [](const TaskRoot* a, const TaskRoot* b) { return a->slot < b->slot; });
  }
  for (TaskRoot* r : ended) {
    if (r->running) {
      ended_.push_back(r);
    } else {
      Free(r);
    }
  }
  // A task started and ended at once leaves no gap at the back.
  while (!roots_.empty() && !roots_.back()) {
    roots_.pop_back();
    --gaps_;
  }
}

void Scheduler::Free(TaskRoot* r) {
  if (r->at_end_of_frame) {
    end_of_frame_.erase(std::find(end_of_frame_.begin(), end_of_frame_.end(), r));
  }
  // Destroying the root frame also destroys the frames of tasks it was awaiting.
  auto h = std::exchange(r->root, {});
  // State, counts and slot are settled before the frame is destroyed, so destructors that call
  // back into the scheduler find this task already gone. `owned` keeps the TaskRoot alive until
  // the function returns.
  r->state->done = true;
  r->state->root = nullptr;
  owners_.Remove(r->owner);
  std::unique_ptr<TaskRoot> owned = std::move(roots_[r->slot]);
  ++gaps_;
  if (h) h.destroy();
}

// Closes gaps without changing the order: A, null, C becomes A, C, and C's slot goes from 2 to 1.
// Free finds a root by its slot, so the two must move together.
void Scheduler::Compact() {
  if (depth_ > 0 || gaps_ == 0) return;
  std::size_t out = 0;
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (!roots_[i]) continue;
    roots_[i]->slot = out;
    if (out != i) roots_[out] = std::move(roots_[i]);
    ++out;
  }
  roots_.resize(out);
  gaps_ = 0;
}

}  // namespace engine
