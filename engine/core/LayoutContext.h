#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;

// A layout that cannot be loaded: the message names the file, the object and the field.
class LayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a field reader needs while a layout (or a copy) is being loaded. References are
// resolved after every object of the layout exists, so they may point forward.
class LoadContext {
 public:
  using Resolver = std::function<void(GameObject* target)>;

  std::string file;
  std::string object_path;
  std::string field;

  // Throws a LayoutError naming file, object and field.
  [[noreturn]] void Fail(const std::string& what) const;

  // Queues a reference for resolution; `ref` is a path string, {"id": [index, generation]}
  // (an object outside a copy) or {"local": [child indices]} (inside a copy).
  void DeferReference(const nlohmann::json& ref, Resolver resolve, bool allow_missing = false);

  struct Pending {
    nlohmann::json ref;
    Resolver resolve;
    bool allow_missing;
    std::string file, object_path, field;
  };
  std::vector<Pending>& pending() { return pending_; }

 private:
  std::vector<Pending> pending_;
};

// What a field writer needs: how to name a referenced object. Copies name objects inside the
// copied tree by child indices and others by id; dumps and saved layouts use paths.
class SaveContext {
 public:
  enum class Mode { kPaths, kCopy };
  Mode mode = Mode::kPaths;
  const GameObject* copy_root = nullptr;

  nlohmann::json NameObject(const GameObject* target) const;
};

}  // namespace engine
