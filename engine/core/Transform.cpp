/*
 * Keeps the parent and child links of the hierarchy and derives world values from local ones.
 * Nothing is cached here: each world getter walks the parents up to the root, and each world
 * setter converts back through the current parent. Objects without a parent stand in the world's
 * root list, so relinking moves a transform between that list and a parent's children.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

Transform* Transform::GetChild(int i) const {
  return i >= 0 && i < childCount() ? children_[static_cast<size_t>(i)] : nullptr;
}

Transform* Transform::Find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  // Each turn matches one part among direct children: "a/b" takes the first child named "a", then
  // looks for "b" under it alone. A second "a" is not tried if that fails.
  while (cur && start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_) {
      if (c->owner_->name == part) {
        next = c;
        break;
      }
    }
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : World::Current().RootTransforms(owner_);
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::DetachFromParent() {
  if (parent_) {
    World::HierarchyChanged();
    auto& c = parent_->children_;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
    parent_ = nullptr;
  } else {
    World::Current().RemoveRoot(this);
  }
}

void Transform::SetParent(Transform* parent, bool world_position_stays) {
  // A null parent counts as no change only if the transform is already listed as a root; otherwise
  // it goes on and is added there.
  if (parent == parent_ && (parent || World::Current().IsRoot(this))) return;
  if (parent && (parent == this || parent->IsChildOf(this))) return;  // would make a cycle
  bool was_shown = owner_->activeInHierarchy();
  // World values only when they are kept: each walks every parent up to the root.
  Vec3 wp, ws;
  Quat wr;
  if (world_position_stays) {
    wp = position();
    wr = rotation();
    ws = lossyScale();
  }
  // Must come before parent_ is overwritten, as the old value tells which list to leave.
  DetachFromParent();
  parent_ = parent;
  if (parent) {
    World::HierarchyChanged();
    parent->children_.push_back(this);
  } else {
    World::Current().AddRoot(this);
  }
  if (world_position_stays) {
    SetPosition(wp);
    SetRotation(wr);
    // Dividing by the parent's scale keeps the world scale: 6 under a parent of 2 gives a local 3.
    // An axis where the parent is 0 takes the world value undivided.
    Vec3 ps = parent ? parent->lossyScale() : Vec3{1, 1, 1};
    localScale = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                  ps.z != 0 ? ws.z / ps.z : ws.z};
  }
  // A parent change can show or hide the object.
  World::Current().OnShownMaybeChanged(owner_, was_shown);
}

Mat4 Transform::LocalToWorld() const {
  Mat4 m = LocalMatrix();
  // Parents multiply from the left, so a point passes through the local matrix first and the
  // root's last.
  for (const Transform* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
  return m;
}

Vec3 Transform::position() const {
  return parent_ ? parent_->LocalToWorld().MultiplyPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vec3 world) {
  localPosition = parent_ ? parent_->WorldToLocal().MultiplyPoint(world) : world;
}

Quat Transform::rotation() const {
  Quat q = localRotation;
  for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation * q;
  return q;
}

void Transform::SetRotation(Quat world) {
  localRotation = parent_ ? (parent_->rotation().Conjugate() * world).Normalized() : world;
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale;
  for (const Transform* p = parent_; p; p = p->parent_) s = Vec3::Scale(p->localScale, s);
  return s;
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* p = this; p; p = p->parent_) {
    if (p == other) return true;
  }
  return false;
}

}  // namespace engine
