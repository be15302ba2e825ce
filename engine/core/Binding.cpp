/*
 * Calls a named operation on a component of a target object, and converts such a binding to and
 * from JSON. Read checks the component type, operation and argument against the type registry
 * while loading, and leaves the target until references are resolved. Invoke looks the component
 * and operation up by name on each call, so a target or component that has gone leads to a log
 * line instead of a call.
 */
#include "engine/core/Binding.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void Binding::Invoke() const {
  GameObject* go = target.get();
  if (!go) {
    Log("A control's target object is gone; " + operation + " not called");
    return;
  }
  Component* c = go->GetComponentByTypeName(component);
  const OperationInfo* op = c ? c->type().FindOperation(operation) : nullptr;
  if (!op) {
    Log("Object '" + go->Path() + "' has no " + component + "." + operation);
    return;
  }
  op->call(*c, argument);
}

void FieldCodec<Binding>::Read(const nlohmann::json& j, Binding& v, LoadContext& ctx) {
  if (!j.is_object() || !j.contains("target") || !j.contains("component") ||
      !j.contains("operation") || !j["component"].is_string() || !j["operation"].is_string()) {
    ctx.Fail("expected {\"target\", \"component\", \"operation\"[, \"argument\"]}");
  }
  v.component = j["component"].get<std::string>();
  v.operation = j["operation"].get<std::string>();
  v.argument = j.value("argument", nlohmann::json());
  const ComponentType* type = TypeRegistry::Find(v.component);
  // The code below uses `type` without another test, so it relies on Fail not returning.
  if (!type) ctx.Fail("unknown component type '" + v.component + "'");
  const OperationInfo* op = type->FindOperation(v.operation);
  if (!op) ctx.Fail("'" + v.component + "' has no operation '" + v.operation + "'");
  using Arg = OperationInfo::Arg;
  const auto& a = v.argument;
  // An integer also suits a float operation, but not the reverse: 3 fits both, 3.5 only the float.
  // An operation without an argument accepts whatever is given.
  bool ok = op->arg == Arg::kNone || (op->arg == Arg::kInt && a.is_number_integer()) ||
            (op->arg == Arg::kFloat && a.is_number()) ||
            (op->arg == Arg::kBool && a.is_boolean()) || (op->arg == Arg::kString && a.is_string());
  if (!ok) ctx.Fail("operation '" + v.operation + "' needs an argument of another type");
  v.target.Reset();
  if (j["target"].is_null()) ctx.Fail("a control needs a target object");
  std::string component = v.component;
  // The callback writes through this pointer later, so the binding must stay at the same address
  // until references are resolved. The strings are copied because the callback outlives this call.
  Ref<GameObject>* target = &v.target;
  std::string file = ctx.file, path = ctx.object_path, field = ctx.field;
  // Checked once the reference is resolved: the target must carry that component.
  ctx.DeferReference(j["target"], [component, target, file, path, field](GameObject* go) {
    if (!go->GetComponentByTypeName(component)) {
      throw LayoutError(file + ": object '" + path + "', field '" + field + "': object '" +
                        go->Path() + "' has no component '" + component + "'");
    }
    *target = go;
  });
}

nlohmann::json FieldCodec<Binding>::Write(const Binding& v, const SaveContext& ctx) {
  nlohmann::json j{{"target", FieldCodec<Ref<GameObject>>::Write(v.target, ctx)},
                   {"component", v.component},
                   {"operation", v.operation}};
  // A null argument is left out, and Read turns a missing one back into null.
  if (!v.argument.is_null()) j["argument"] = v.argument;
  return j;
}

}  // namespace engine
