#pragma once

#include <unordered_map>

#include "engine/core/Object.h"

namespace engine {

// How many entries of a list (tasks, timed calls, tweens) each owner has, so that ending
// the entries of an owner that has none costs nothing: an object torn down among many
// others that do have entries is not a walk over all of them.
class OwnerCounts {
 public:
  void Add(ObjectId owner) { ++counts_[owner]; }
  void Remove(ObjectId owner) {
    auto it = counts_.find(owner);
    if (it != counts_.end() && --it->second == 0) counts_.erase(it);
  }
  bool Has(ObjectId owner) const { return counts_.count(owner) != 0; }

 private:
  std::unordered_map<ObjectId, int, ObjectIdHash> counts_;
};

}  // namespace engine
