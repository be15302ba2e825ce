#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Component;
struct ComponentType;

// A scene object: name, tag, own active flag, transform and ordered components.
// It is shown when it and all its parents are active.
class GameObject : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  // True once Destroy was asked for; the object is no longer found and gets no hooks.
  bool destroying() const { return destroying_; }
  bool keptAcrossLoads() const { return keep_across_loads_; }

  template <class T>
  T* AddComponent();
  Component* AddComponent(const ComponentType& type);

  // By class, its bases included: GetComponent<RendererComponent>() finds a MeshRenderer.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_) {
      if (T* t = As<T>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) {
      if (T* t = As<T>(c.get())) out.push_back(t);
    }
    return out;
  }
  // The component as a `T`, or nullptr; without a cast search once the pair of classes has
  // been seen.
  template <class T>
  static T* As(Component* c);
  // Depth first, this object first; hidden objects only when include_hidden.
  template <class T>
  T* GetComponentInChildren(bool include_hidden = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool include_hidden = false) const;
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent()) {
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    }
    return nullptr;
  }
  Component* GetComponentByTypeName(const std::string& type_name) const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // "Parent/Child/Name" from the root of its hierarchy.
  std::string Path() const;

 private:
  friend class World;
  friend class LayoutLoader;
  friend class Component;
  Component* Attach(std::unique_ptr<Component> c, const ComponentType& type);

  Transform transform_;
  bool active_ = true;
  bool destroying_ = false;
  bool keep_across_loads_ = false;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

template <class T>
T* GameObject::AddComponent() {
  return static_cast<T*>(AddComponent(TypeRegistry::Get<T>()));
}

template <class T>
T* GameObject::As(Component* c) {
  if constexpr (requires(Component * p) { static_cast<T*>(p); }) {
    return c->type().IsA<T>(c) ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);  // a class beside the component line (an interface)
  }
}

template <class T>
T* GameObject::GetComponentInChildren(bool include_hidden) const {
  if (!include_hidden && !activeInHierarchy()) return nullptr;
  if (T* c = GetComponent<T>()) return c;
  for (Transform* child : transform_.children()) {
    if (T* c = child->gameObject()->GetComponentInChildren<T>(include_hidden)) return c;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool include_hidden) const {
  std::vector<T*> out;
  if (!include_hidden && !activeInHierarchy()) return out;
  for (T* c : GetComponents<T>()) out.push_back(c);
  for (Transform* child : transform_.children()) {
    for (T* c : child->gameObject()->GetComponentsInChildren<T>(include_hidden)) out.push_back(c);
  }
  return out;
}

}  // namespace engine
