#pragma once

#include <cstddef>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

// A handle to an object or component that reads as empty once its target is destroyed.
// Code keeps these across frames, never raw pointers.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(T* target) : id_(target ? target->id() : ObjectId{}) {}  // NOLINT
  template <class U>
  requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : id_(other.id()) {}  // NOLINT

  // A ref is only ever made from a T and ids are never reused, so whatever its id still
  // finds is that T: no cast search is needed.
  T* get() const {
    if constexpr (requires(Object * o) { static_cast<T*>(o); }) {
      return static_cast<T*>(Object::Find(id_));
    } else {
      return dynamic_cast<T*>(Object::Find(id_));
    }
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return id_ == o.id_; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

  ObjectId id() const { return id_; }
  void Reset() { id_ = {}; }

 private:
  ObjectId id_;
};

}  // namespace engine
