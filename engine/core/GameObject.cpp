/*
 * Implements the scene object's active state, component list and path. Changes to the hierarchy,
 * the active flag or the components are reported to World, which also gets the calls that bring
 * components to life.
 */
#include "engine/core/GameObject.h"

#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(std::string n) : name(std::move(n)), transform_(this) {}

GameObject::~GameObject() { World::HierarchyChanged(); }

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent()) {
    if (!t->gameObject()->active_) return false;
  }
  return true;
}

void GameObject::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  World::HierarchyChanged();
  World::Current().RefreshLive(this);
}

// Attaches the component and wakes it at once. LayoutLoader calls Attach directly instead, so that
// it can fill the fields before the hooks run.
Component* GameObject::AddComponent(const ComponentType& type) {
  Component* c = Attach(type.create(), type);
  World::Current().AwakeAndEnable(c);
  return c;
}

// Sets owner and type before Register, so World receives a component that already knows both.
Component* GameObject::Attach(std::unique_ptr<Component> c, const ComponentType& type) {
  c->owner_ = this;
  c->type_ = &type;
  World::HierarchyChanged();
  Component* raw = c.get();
  components_.push_back(std::move(c));
  World::Current().Register(raw);
  return raw;
}

Component* GameObject::GetComponentByTypeName(const std::string& type_name) const {
  for (auto& c : components_) {
    if (c->type().name == type_name) return c.get();
  }
  return nullptr;
}

std::string GameObject::Path() const {
  std::string p = name;
  for (const Transform* t = transform_.parent(); t; t = t->parent()) {
    p = t->gameObject()->name + "/" + p;
  }
  return p;
}

}  // namespace engine
