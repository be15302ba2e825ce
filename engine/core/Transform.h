#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

// Position, rotation and scale relative to the parent, with the ordered children.
// World values are derived on request; the hierarchy is small enough that caching
// would cost more in bookkeeping than it saves.
class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const;
  // The first direct child with this name, or nested with a '/'-separated path.
  Transform* Find(const std::string& path) const;
  int GetSiblingIndex() const;

  // With world_position_stays the object keeps its place in the world; otherwise its
  // local values are kept and it moves with the new parent.
  void SetParent(Transform* parent, bool world_position_stays = true);

  Vec3 localPosition;
  Quat localRotation;
  Vec3 localScale{1, 1, 1};

  Vec3 localEulerAngles() const { return localRotation.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 deg) { localRotation = Quat::Euler(deg); }

  Mat4 LocalMatrix() const { return Mat4::TRS(localPosition, localRotation, localScale); }
  Mat4 LocalToWorld() const;
  Mat4 WorldToLocal() const { return LocalToWorld().Inverse(); }

  Vec3 position() const;
  void SetPosition(Vec3 world);
  Quat rotation() const;
  void SetRotation(Quat world);
  Vec3 lossyScale() const;

  Vec3 TransformPoint(Vec3 p) const { return LocalToWorld().MultiplyPoint(p); }
  Vec3 InverseTransformPoint(Vec3 p) const { return WorldToLocal().MultiplyPoint(p); }
  Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
  Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
  Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }

  bool IsChildOf(const Transform* other) const;

 private:
  friend class GameObject;
  friend class World;
  void DetachFromParent();

  static constexpr size_t kNotRoot = static_cast<size_t>(-1);

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  size_t root_index_ = kNotRoot;  // the slot in the world's roots, kept by the world
};

}  // namespace engine
