/*
 * Ties a component to the world it runs in: its flag changes, tasks and timed calls go to
 * World::Current(). Tasks and timers are filed under the component's id(), which is what lets
 * StopAllTasks and CancelInvoke drop them as a group.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

void Component::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Without an owner just the flag is stored.
  if (owner_) World::Current().AwakeAndEnable(this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_ && !destroying_ && owner_->activeInHierarchy();
}

TaskHandle Component::StartTask(Task task) {
  return World::Current().scheduler().Start(std::move(task), id());
}

void Component::StopAllTasks() { World::Current().scheduler().CancelOwner(id()); }

void Component::Invoke(std::function<void()> fn, float delay) {
  World& w = World::Current();
  // The due time is absolute: at time 10 a delay of 2 is scheduled for 12.
  w.timers().Schedule(id(), std::move(fn), w.time().time + delay, -1);
}

void Component::InvokeRepeating(std::function<void()> fn, float delay, float period) {
  World& w = World::Current();
  // A zero period would run every frame; the smallest sensible period is one physics step.
  w.timers().Schedule(id(), std::move(fn), w.time().time + delay,
                      period > 0 ? period : Time::fixedDeltaTime);
}

void Component::CancelInvoke() { World::Current().timers().CancelOwner(id()); }

}  // namespace engine
