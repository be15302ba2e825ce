#include "engine/ui/UiTweens.h"

#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {
// The component is looked up again each frame through its handle, so a tween never
// touches an element that is gone.
template <class T>
TweenHandle ComponentFloat(T& c, float T::*field, float to, float duration) {
  Ref<T> ref(&c);
  return World::Current().tweens().Float(
      c.id(), [ref, field] { return ref ? (*ref).*field : 0.0f; },
      [ref, field](float v) {
        if (ref) (*ref).*field = v;
      },
      to, duration);
}

TweenHandle AnchorAxis(RectTransform& rt, float Vec2::*axis, float to, float duration) {
  Ref<RectTransform> ref(&rt);
  return World::Current().tweens().Float(
      rt.id(), [ref, axis] { return ref ? ref->anchoredPosition.*axis : 0.0f; },
      [ref, axis](float v) {
        if (ref) ref->anchoredPosition.*axis = v;
      },
      to, duration);
}
}  // namespace

TweenHandle TweenAnchorPosX(RectTransform& rt, float to, float d) {
  return AnchorAxis(rt, &Vec2::x, to, d);
}
TweenHandle TweenAnchorPosY(RectTransform& rt, float to, float d) {
  return AnchorAxis(rt, &Vec2::y, to, d);
}
TweenHandle TweenAlpha(CanvasGroup& g, float to, float d) {
  return ComponentFloat(g, &CanvasGroup::alpha, to, d);
}

}  // namespace engine::ui
