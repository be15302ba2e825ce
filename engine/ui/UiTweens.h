#pragma once

#include "engine/core/Tween.h"

namespace engine::ui {

class CanvasGroup;
class RectTransform;

// The UI tweens the module uses, bound to the element's object.
TweenHandle TweenAnchorPosX(RectTransform& rt, float to, float duration);
TweenHandle TweenAnchorPosY(RectTransform& rt, float to, float duration);
TweenHandle TweenAlpha(CanvasGroup& group, float to, float duration);

}  // namespace engine::ui
