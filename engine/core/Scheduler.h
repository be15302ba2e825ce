#pragma once

#include <memory>
#include <vector>

#include "engine/core/OwnerCounts.h"
#include "engine/core/Task.h"

namespace engine {

class Scheduler;

struct TaskRoot {
  Task::Handle root;
  ObjectId owner;
  std::shared_ptr<TaskHandle::State> state;
  Scheduler* scheduler = nullptr;
  Task::Handle resume_point;
  Wait wait;
  long long wait_frame = 0;  // the frame the wait was recorded in
  std::size_t slot = 0;      // index in the scheduler's list
  bool waiting = false;
  bool running = false;
  bool cancelled = false;
  bool at_end_of_frame = false;  // in the list of end-of-frame waits
};

// Steps the tasks of one world. Tasks are kept in start order in one list; an ended task
// leaves a gap that is closed in place after the frame's pass, so a frame copies nothing
// and starting or stopping a task does not walk the others.
class Scheduler {
 public:
  Scheduler() = default;
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  TaskHandle Start(Task task, ObjectId owner);
  // Ends every task of an owner (its frames are destroyed; nothing more of them runs).
  void CancelOwner(ObjectId owner);
  void Cancel(const std::shared_ptr<TaskHandle::State>& state);
  void CancelAll();

  // Resumes every task whose wait is due, except end-of-frame waits.
  void RunDue(long long frame, double time);
  void RunEndOfFrame(long long frame);

  // Tasks started and not yet ended.
  size_t size() const { return roots_.size() - gaps_; }

  // Called when a task begins a wait.
  void Suspended(TaskRoot& r);

 private:
  void Resume(TaskRoot& r);
  bool Due(const TaskRoot& r, long long frame, double time) const;
  void End(TaskRoot& r);
  void Sweep();
  void Free(TaskRoot* r);
  void Compact();

  std::vector<std::unique_ptr<TaskRoot>> roots_;  // start order; null where a task ended
  std::size_t gaps_ = 0;
  std::vector<TaskRoot*> ended_;         // ended, frames not yet destroyed
  std::vector<TaskRoot*> end_of_frame_;  // waiting for the end of the frame
  OwnerCounts owners_;                   // of the tasks in roots_
  int depth_ = 0;
};

}  // namespace engine
