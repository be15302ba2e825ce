#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Easing.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/OwnerCounts.h"

namespace engine {

class Transform;
class Tweens;

// How a rotation tween travels: the shortest arc between the two orientations, or along
// the Euler angles as given (so 0 -> 360 on one axis is a full turn).
enum class RotateMode { kShortest, kEuler };

// Settings chain on the handle: tween.SetEase(Ease::kInOutSine).SetLoops(-1).OnComplete(f).
// A handle of a finished or killed tween does nothing.
class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(Tweens* owner, int id) : owner_(owner), id_(id) {}

  TweenHandle& SetEase(Ease ease);
  // Plays `loops` times in all, each time from the start value; -1 repeats endlessly.
  TweenHandle& SetLoops(int loops);
  TweenHandle& SetDelay(float seconds);
  // Runs on the main thread when the last loop ends (never for endless loops, nor when
  // the tween is killed or its target goes).
  TweenHandle& OnComplete(std::function<void()> fn);
  void Kill();
  bool IsActive() const;

 private:
  Tweens* owner_ = nullptr;
  int id_ = 0;
};

// Every running tween of a world. A tween drives one property of a target object and ends
// when the target is destroyed.
class Tweens {
 public:
  // The general form: the value is read through `get` when the tween starts (after any
  // delay) and written through `set` every frame until it reaches `to`.
  TweenHandle Float(ObjectId target, std::function<float()> get, std::function<void(float)> set,
                    float to, float duration);
  // Local rotation toward the Euler angles `to` (degrees).
  TweenHandle LocalRotation(Transform& t, Vec3 to, float duration,
                            RotateMode mode = RotateMode::kEuler);

  // Advances every tween by dt and runs completions.
  void Update(double dt);
  void KillTarget(ObjectId target);
  void KillAll();
  size_t size() const { return tweens_.size(); }

 private:
  friend class TweenHandle;
  struct Entry {
    int id;
    ObjectId target;
    std::function<void()> begin;       // captures the start value
    std::function<void(float)> apply;  // eased progress 0..1
    float duration;
    float delay = 0;
    float elapsed = 0;
    Ease ease = Ease::kOutQuad;
    int loops = 1;
    int loops_done = 0;
    bool begun = false;
    bool killed = false;
    std::function<void()> complete;
  };
  Entry* Get(int id);
  TweenHandle Add(Entry e);

  std::vector<std::unique_ptr<Entry>> tweens_;
  OwnerCounts targets_;  // of the entries
  int next_id_ = 1;
};

// The transform tweens the module uses; each is bound to the transform's object.
TweenHandle TweenScaleX(Transform& t, float to, float duration);
TweenHandle TweenScaleY(Transform& t, float to, float duration);
TweenHandle TweenScaleZ(Transform& t, float to, float duration);
TweenHandle TweenScale(Transform& t, float to, float duration);  // uniform, all three axes
TweenHandle TweenLocalRotate(Transform& t, Vec3 to, float duration,
                             RotateMode mode = RotateMode::kEuler);
TweenHandle TweenLocalMoveX(Transform& t, float to, float duration);

}  // namespace engine
