#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Task.h"

namespace engine {

class GameObject;
class Transform;
struct ComponentType;

// Behaviour attached to a scene object. Hooks:
//   Awake       once, when created (scene load, copy, or added at run time)
//   OnEnable    when it becomes shown and enabled
//   Start       just before its first frame
//   Update      every frame while shown and enabled
//   FixedUpdate every physics step (0.02 s) while shown and enabled
//   OnDisable   when it stops being shown or enabled
//   OnDestroy   when it is destroyed
//   OnApplicationPause  on pause (true) and resume (false)
class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject* gameObject() const { return owner_; }
  Transform& transform() const;
  const ComponentType& type() const { return *type_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}

  // Runs the task up to its first wait now; it ends when this component is destroyed.
  TaskHandle StartTask(Task task);
  void StopAllTasks();

  // A call after `delay` seconds; repeating every `period` seconds when given.
  void Invoke(std::function<void()> fn, float delay);
  void InvokeRepeating(std::function<void()> fn, float delay, float period);
  void CancelInvoke();

 private:
  friend class GameObject;
  friend class World;
  friend class LayoutLoader;

  GameObject* owner_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;  // between OnEnable and OnDisable
  bool started_ = false;
  bool destroying_ = false;
  // Indexes in the world's component lists.
  std::size_t slot_ = 0;
  std::size_t update_slot_ = 0;
  std::size_t fixed_slot_ = 0;
};

}  // namespace engine

#include "engine/core/GameObject.h"

namespace engine {
template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
}  // namespace engine
