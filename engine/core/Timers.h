#pragma once

#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/OwnerCounts.h"

namespace engine {

// Delayed and repeating calls owned by a component. A call whose owner is gone is dropped.
class Timers {
 public:
  int Schedule(ObjectId owner, std::function<void()> fn, double at, double period);
  void CancelOwner(ObjectId owner);
  void Cancel(int id);
  // Runs every call that is due at `time`; a repeating call runs at most once a frame.
  void RunDue(double time);
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    int id;
    ObjectId owner;
    std::function<void()> fn;
    double next;
    double period;  // < 0: once
    bool cancelled = false;
  };
  std::vector<Entry> entries_;
  OwnerCounts owners_;  // of the entries
  int next_id_ = 1;
};

}  // namespace engine
