/*
 * Moves values towards a target over time. Each tween is an Entry with two callbacks: `begin`
 * captures the start value on the first step after the delay, and `apply` sets the value for an
 * eased progress. Update advances the entries, drops those that are finished, killed or without
 * their target object, and then runs the completions. Handles refer to a tween by id, and killing
 * only sets a flag, so entries leave the list nowhere but in Update.
 */
#include "engine/core/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {
namespace {
// Transform tweens name their object by id; an id taken from an object finds only it.
GameObject* FindTarget(ObjectId target) { return static_cast<GameObject*>(Object::Find(target)); }
}  // namespace

TweenHandle& TweenHandle::SetEase(Ease ease) {
  // Like the other setters, this does nothing once the tween has ended or been killed, since Get
  // then returns null.
  if (auto* e = owner_ ? owner_->Get(id_) : nullptr) e->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops) {
  // A negative count repeats without end, and 0 is taken as one run.
  if (auto* e = owner_ ? owner_->Get(id_) : nullptr) e->loops = loops == 0 ? 1 : loops;
  return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
  if (auto* e = owner_ ? owner_->Get(id_) : nullptr) e->delay = std::max(0.0f, seconds);
  return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
  if (auto* e = owner_ ? owner_->Get(id_) : nullptr) e->complete = std::move(fn);
  return *this;
}

void TweenHandle::Kill() {
  if (auto* e = owner_ ? owner_->Get(id_) : nullptr) e->killed = true;
}

bool TweenHandle::IsActive() const { return owner_ && owner_->Get(id_) != nullptr; }

Tweens::Entry* Tweens::Get(int id) {
  for (auto& e : tweens_) {
    // Killed entries stay in the list until the next Update but can no longer be reached by id.
    if (e->id == id && !e->killed) return e.get();
  }
  return nullptr;
}

TweenHandle Tweens::Add(Entry e) {
  e.id = next_id_++;
  int id = e.id;
  targets_.Add(e.target);
  tweens_.push_back(std::make_unique<Entry>(std::move(e)));
  return TweenHandle(this, id);
}

TweenHandle Tweens::Float(ObjectId target, std::function<float()> get,
                          std::function<void(float)> set, float to, float duration) {
  // Shared by both callbacks: `begin` fills it and `apply` reads it. From 2 to 10, a progress of
  // 0.25 sets 4.
  auto from = std::make_shared<float>(0.0f);
  Entry e;
  e.target = target;
  e.duration = duration;
  e.begin = [from, get] { *from = get(); };
  e.apply = [from, set, to](float p) { set(*from + (to - *from) * p); };
  return Add(std::move(e));
}

TweenHandle Tweens::LocalRotation(Transform& t, Vec3 to, float duration, RotateMode mode) {
  struct Start {
    Quat q;
    Vec3 euler;
  };
  auto start = std::make_shared<Start>();
  ObjectId target = t.gameObject()->id();
  Entry e;
  e.target = target;
  e.duration = duration;
  // The object is looked up again at each call, as it may be destroyed while the tween exists.
  e.begin = [start, target] {
    auto* go = FindTarget(target);
    if (!go) return;
    start->q = go->transform().localRotation;
    start->euler = go->transform().localEulerAngles();
  };
  e.apply = [start, target, to, mode](float p) {
    auto* go = FindTarget(target);
    if (!go) return;
    if (mode == RotateMode::kShortest) {
      go->transform().localRotation = Quat::Slerp(start->q, Quat::Euler(to), p);
    } else {
      // Blends the angles as plain numbers, so going from 0 to 360 makes a full turn, whereas as
      // quaternions both ends are the same orientation.
      go->transform().SetLocalEulerAngles(start->euler + (to - start->euler) * p);
    }
  };
  return Add(std::move(e));
}

void Tweens::Update(double dt) {
  // Tweens added by a completion start stepping next frame.
  size_t n = tweens_.size();
  std::vector<std::function<void()>> completions;
  for (size_t i = 0; i < n; ++i) {
    // The entry is held by pointer, so this reference survives a callback that adds tweens and
    // makes the vector grow.
    Entry& e = *tweens_[i];
    if (e.killed) continue;
    if (!Object::Find(e.target)) {
      e.killed = true;
      continue;
    }
    float step = static_cast<float>(dt);
    if (e.delay > 0) {
      // Only the part of the step left after the delay moves the tween: a delay of 0.1 and a step
      // of 0.25 leave 0.15.
      float used = std::min(e.delay, step);
      e.delay -= used;
      step -= used;
      if (e.delay > 0) continue;
    }
    try {
      if (!e.begun) {
        e.begin();
        e.begun = true;
      }
      e.elapsed += step;
      // A duration of zero or less finishes on its first step, which also avoids dividing by it.
      bool finished_loop = e.duration <= 0 || e.elapsed >= e.duration;
      float progress = finished_loop ? 1.0f : e.elapsed / e.duration;
      e.apply(Evaluate(e.ease, progress));
      if (finished_loop) {
        ++e.loops_done;
        if (e.loops < 0 || e.loops_done < e.loops) {
          // Restart from the start value; the time past the end carries over.
          e.elapsed = e.duration > 0 ? std::fmod(e.elapsed, e.duration) : 0;
        } else {
          e.killed = true;
          if (e.complete) completions.push_back(std::move(e.complete));
        }
      }
    } catch (const std::exception& ex) {
      Log(std::string("A tween failed: ") + ex.what());
      // A tween that throws is dropped without running its completion.
      e.killed = true;
    } catch (...) {
      Log("A tween failed with an unknown error");
      e.killed = true;
    }
  }
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                               [this](const std::unique_ptr<Entry>& e) {
                                 if (e->killed) targets_.Remove(e->target);
                                 return e->killed;
                               }),
                tweens_.end());
  // Run after the erase, when no entry is in use, so a completion may freely add or kill tweens.
  for (auto& fn : completions) fn();
}

void Tweens::KillTarget(ObjectId target) {
  // The per-target counts spare the walk when the object has no tweens.
  if (!targets_.Has(target)) return;
  for (auto& e : tweens_) {
    if (e->target == target) e->killed = true;
  }
}

void Tweens::KillAll() {
  for (auto& e : tweens_) e->killed = true;
}

namespace {
// A tween of one float of a transform, found again through its object each frame.
// The vector is picked as a pointer first: `(c ? a : b).*axis = v` writes to a
// temporary with some compilers.
TweenHandle TransformFloat(Transform& t, float Vec3::*axis, bool scale, float to, float duration) {
  ObjectId target = t.gameObject()->id();
  auto find = [target, scale]() -> Vec3* {
    auto* go = FindTarget(target);
    // With the object gone, the getter falls back to 0 and the setter does nothing.
    if (!go) return nullptr;
    return scale ? &go->transform().localScale : &go->transform().localPosition;
  };
  return World::Current().tweens().Float(
      target,
      [find, axis] {
        Vec3* v = find();
        return v ? (*v).*axis : 0.0f;
      },
      [find, axis](float value) {
        if (Vec3* v = find()) (*v).*axis = value;
      },
      to, duration);
}
}  // namespace

TweenHandle TweenScaleX(Transform& t, float to, float d) {
  return TransformFloat(t, &Vec3::x, true, to, d);
}
TweenHandle TweenScaleY(Transform& t, float to, float d) {
  return TransformFloat(t, &Vec3::y, true, to, d);
}
TweenHandle TweenScaleZ(Transform& t, float to, float d) {
  return TransformFloat(t, &Vec3::z, true, to, d);
}
TweenHandle TweenLocalMoveX(Transform& t, float to, float d) {
  return TransformFloat(t, &Vec3::x, false, to, d);
}

TweenHandle TweenScale(Transform& t, float to, float duration) {
  ObjectId target = t.gameObject()->id();
  auto start = std::make_shared<Vec3>();
  // Here the tweened float is the progress itself, from 0 to 1. The getter runs as the tween
  // begins, saves the start scale and returns 0; the setter blends all three axes. From (1, 2, 1)
  // to 3, halfway gives (2, 2.5, 2).
  return World::Current().tweens().Float(
      target,
      [target, start] {
        if (auto* go = FindTarget(target)) {
          *start = go->transform().localScale;
        }
        return 0.0f;
      },
      [target, start, to](float p) {
        if (auto* go = FindTarget(target)) {
          go->transform().localScale = *start + (Vec3{to, to, to} - *start) * p;
        }
      },
      1.0f, duration);
}

TweenHandle TweenLocalRotate(Transform& t, Vec3 to, float duration, RotateMode mode) {
  return World::Current().tweens().LocalRotation(t, to, duration, mode);
}

}  // namespace engine
