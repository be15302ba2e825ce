#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {

// A control's call into a component: the target object, the component type on it, a public
// operation that the type declares, and the argument the layout gives. Layouts write it as
// {"target": "Canvas/Dispatcher", "component": "SceneDispatcher", "operation": "Back"}.
struct Binding {
  Ref<GameObject> target;
  std::string component;
  std::string operation;
  nlohmann::json argument;

  // Calls the operation; a target or component that is gone is logged and skipped.
  void Invoke() const;
};

template <>
struct FieldCodec<Binding> {
  static void Read(const nlohmann::json& j, Binding& v, LoadContext& ctx);
  static nlohmann::json Write(const Binding& v, const SaveContext& ctx);
};

}  // namespace engine
