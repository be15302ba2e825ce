/*
 * Keeps timed calls in one list and runs those that have come due. Cancelling only marks an entry;
 * RunDue erases marked entries after its loop, so indexes stay valid while calls cancel or
 * schedule others.
 */
#include "engine/core/Timers.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.h"

namespace engine {

int Timers::Schedule(ObjectId owner, std::function<void()> fn, double at, double period) {
  int id = next_id_++;
  entries_.push_back(Entry{id, owner, std::move(fn), at, period});
  owners_.Add(owner);
  return id;
}

void Timers::CancelOwner(ObjectId owner) {
  if (!owners_.Has(owner)) return;
  for (auto& e : entries_) {
    if (e.owner == owner) e.cancelled = true;
  }
}

void Timers::Cancel(int id) {
  for (auto& e : entries_) {
    if (e.id == id) e.cancelled = true;
  }
}

void Timers::RunDue(double time) {
  // Calls scheduled while this runs wait for the next frame.
  size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    if (entries_[i].cancelled || entries_[i].next > time) continue;
    // Entries without an owner id skip this check.
    if (entries_[i].owner && !Object::Find(entries_[i].owner)) {
      entries_[i].cancelled = true;
      continue;
    }
    auto fn = entries_[i].fn;  // the call may schedule more and move the vector
    if (entries_[i].period < 0) {
      entries_[i].cancelled = true;
    } else {
      entries_[i].next += entries_[i].period;
      // Missed turns are dropped. With period 0.5, next 1.0 and time 2.2, the step to 1.5 is still
      // past, so next becomes 2.7.
      if (entries_[i].next <= time) entries_[i].next = time + entries_[i].period;
    }
    try {
      fn();
    } catch (const std::exception& e) {
      Log(std::string("A timed call failed: ") + e.what());
    } catch (...) {
      Log("A timed call failed with an unknown error");
    }
  }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [this](const Entry& e) {
                                  // Balances the Add in Schedule, once for each erased entry.
                                  if (e.cancelled) owners_.Remove(e.owner);
                                  return e.cancelled;
                                }),
                 entries_.end());
}

}  // namespace engine
