#pragma once

#include <list>
#include <memory>

#include "engine/core/OwnerCounts.h"
#include "engine/core/Task.h"

namespace engine {

struct TaskRoot {
  Task::Handle root;
  ObjectId owner;
  std::shared_ptr<TaskHandle::State> state;
  Task::Handle resume_point;
  Wait wait;
  long long wait_frame = 0;  // the frame the wait was recorded in
  bool waiting = false;
  bool running = false;
  bool cancelled = false;
};

// Steps the tasks of one world.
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

  size_t size() const { return roots_.size(); }

 private:
  void Resume(TaskRoot& r);
  bool Due(const TaskRoot& r, long long frame, double time) const;
  void Sweep();

  std::list<std::unique_ptr<TaskRoot>> roots_;
  OwnerCounts owners_;  // of the tasks in roots_
  int depth_ = 0;
};

}  // namespace engine
