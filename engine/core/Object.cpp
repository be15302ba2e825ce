#include "engine/core/Object.h"

#include <vector>

namespace engine {
namespace {

struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 0;
};

struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays unused so index 0 is never valid
  std::vector<std::uint32_t> free;
  std::uint32_t next_generation = 1;
};

Table& GetTable() {
  static Table t;
  return t;
}

}  // namespace

Object::Object() {
  Table& t = GetTable();
  std::uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.push_back({});
  }
  // Generations come from one counter, so an id is never reused even across slots.
  std::uint32_t gen = t.next_generation++;
  if (t.next_generation == 0) t.next_generation = 1;
  t.slots[index] = {this, gen};
  id_ = {index, gen};
}

Object::~Object() {
  Table& t = GetTable();
  if (id_.index < t.slots.size() && t.slots[id_.index].generation == id_.generation) {
    t.slots[id_.index] = {};
    t.free.push_back(id_.index);
  }
}

Object* Object::Find(ObjectId id) {
  if (!id) return nullptr;
  Table& t = GetTable();
  if (id.index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}

}  // namespace engine
