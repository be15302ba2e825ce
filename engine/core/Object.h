#pragma once

#include <cstdint>
#include <functional>

namespace engine {

// A small value that names a live engine object: a slot index plus the slot's generation.
// Zero generation means empty. A stale id (its object destroyed) never finds anything.
struct ObjectId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  explicit operator bool() const { return generation != 0; }
  bool operator==(const ObjectId&) const = default;
};

struct ObjectIdHash {
  size_t operator()(const ObjectId& id) const {
    return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(id.index) << 32) | id.generation);
  }
};

// Base of everything a handle can name (scene objects and components).
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId id() const { return id_; }

  // The live object with this id, or nullptr.
  static Object* Find(ObjectId id);

 private:
  ObjectId id_;
};

}  // namespace engine
