#pragma once

// Every component type declares its fields and bindable operations once, in a static
// Declare(Declaration<T>&). That one declaration drives loading a layout, copying a
// template and dumping a scene.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/FieldCodec.h"
#include "engine/core/LayoutContext.h"

namespace engine {

class Component;

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
  std::function<nlohmann::json(const Component&, const SaveContext&)> write;
};

// An operation that a button, a carousel or an animation event can call, with at most one
// argument (none, a whole number, a number, a boolean or a text).
struct OperationInfo {
  enum class Arg { kNone, kInt, kFloat, kBool, kString };
  std::string name;
  Arg arg = Arg::kNone;
  std::function<void(Component&, const nlohmann::json& argument)> call;
};

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  // Whether the class has a per-frame or per-physics-step hook of its own; the world only
  // visits the components that do.
  bool updates = true;
  bool fixed_updates = true;

  const FieldInfo* FindField(const std::string& n) const;
  const OperationInfo* FindOperation(const std::string& n) const;

  // Whether a component of this type is a `T` (its own class or one of its bases), for the
  // look-ups by class: asked once per pair of types, then remembered. `sample` is a
  // component of this type. Main thread only, like the scene objects.
  template <class T>
  bool IsA(const Component* sample) const;

 private:
  bool Learn(std::uint32_t query, const Component* sample, bool (*test)(const Component*)) const;
  mutable std::vector<std::int8_t> is_a_;  // by query id: 0 unknown, 1 yes, -1 no
};

namespace detail {
std::uint32_t NextLookupId();
// A small number for each class that components are looked up by.
template <class T>
std::uint32_t LookupId() {
  static const std::uint32_t id = NextLookupId();
  return id;
}
// A hook the class itself or a base between it and Component declares.
template <class T, class Hook>
constexpr bool OwnHook(Hook T::*) {
  return true;
}
template <class Hook>
constexpr bool OwnHook(Hook Component::*) {
  return false;
}
}  // namespace detail

template <class T>
bool ComponentType::IsA(const Component* sample) const {
  const std::uint32_t query = detail::LookupId<T>();
  if (query < is_a_.size() && is_a_[query] != 0) return is_a_[query] > 0;
  return Learn(query, sample,
               [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
}

template <class T>
class Declaration {
 public:
  explicit Declaration(ComponentType& type) : type_(type) {}

  template <class V>
  Declaration& Field(const std::string& name, V T::*member) {
    type_.fields.push_back(
        FieldInfo{name,
                  [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                    FieldCodec<V>::Read(j, static_cast<T&>(c).*member, ctx);
                  },
                  [member](const Component& c, const SaveContext& ctx) {
                    return FieldCodec<V>::Write(static_cast<const T&>(c).*member, ctx);
                  }});
    return *this;
  }

  Declaration& Operation(const std::string& name, void (T::*fn)()) {
    return Add(name, OperationInfo::Arg::kNone,
               [fn](Component& c, const nlohmann::json&) { (static_cast<T&>(c).*fn)(); });
  }
  Declaration& Operation(const std::string& name, void (T::*fn)(int)) {
    return Add(name, OperationInfo::Arg::kInt, [fn](Component& c, const nlohmann::json& a) {
      (static_cast<T&>(c).*fn)(a.is_number() ? a.get<int>() : 0);
    });
  }
  Declaration& Operation(const std::string& name, void (T::*fn)(float)) {
    return Add(name, OperationInfo::Arg::kFloat, [fn](Component& c, const nlohmann::json& a) {
      (static_cast<T&>(c).*fn)(a.is_number() ? a.get<float>() : 0.0f);
    });
  }
  Declaration& Operation(const std::string& name, void (T::*fn)(bool)) {
    return Add(name, OperationInfo::Arg::kBool, [fn](Component& c, const nlohmann::json& a) {
      (static_cast<T&>(c).*fn)(a.is_boolean() && a.get<bool>());
    });
  }
  Declaration& Operation(const std::string& name, void (T::*fn)(const std::string&)) {
    return Add(name, OperationInfo::Arg::kString, [fn](Component& c, const nlohmann::json& a) {
      (static_cast<T&>(c).*fn)(a.is_string() ? a.get<std::string>() : std::string());
    });
  }

 private:
  Declaration& Add(const std::string& name, OperationInfo::Arg arg,
                   std::function<void(Component&, const nlohmann::json&)> call) {
    type_.operations.push_back(OperationInfo{name, arg, std::move(call)});
    return *this;
  }
  ComponentType& type_;
};

// Types with no fields of their own need no Declare.
template <class T>
concept Declares = requires(Declaration<T>& d) {
  T::Declare(d);
};

class TypeRegistry {
 public:
  // Registers T under `name` (idempotent). Each program registers its types at start.
  template <class T>
  static const ComponentType& Register(const std::string& name) {
    auto& slot = Slot<T>();
    if (slot) return *slot;
    auto type = std::make_unique<ComponentType>();
    type->name = name;
    type->create = [] { return std::unique_ptr<Component>(new T()); };
    // A hook that T cannot be asked about from here (declared private) counts as its own.
    if constexpr (requires { detail::OwnHook(&T::Update); }) {
      type->updates = detail::OwnHook(&T::Update);
    }
    if constexpr (requires { detail::OwnHook(&T::FixedUpdate); }) {
      type->fixed_updates = detail::OwnHook(&T::FixedUpdate);
    }
    if constexpr (Declares<T>) {
      Declaration<T> d(*type);
      T::Declare(d);
    }
    const ComponentType& added = Add(std::move(type));
    slot = &added;
    return added;
  }

  // The type of T, registered under its own class name if nobody registered it yet.
  template <class T>
  static const ComponentType& Get() {
    auto& slot = Slot<T>();
    if (!slot) return Register<T>(ClassName(typeid(T).name()));
    return *slot;
  }

  static const ComponentType* Find(const std::string& name);
  // "engine::ui::Text" -> "Text" from a mangled type name.
  static std::string ClassName(const char* mangled);
  static std::vector<const ComponentType*> All();

 private:
  template <class T>
  static const ComponentType*& Slot() {
    static const ComponentType* slot = nullptr;
    return slot;
  }
  static const ComponentType& Add(std::unique_ptr<ComponentType> type);
};

}  // namespace engine
