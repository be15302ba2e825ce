#pragma once

#include <string>

namespace engine {

enum class Ease {
  kLinear,
  kInQuad,
  kOutQuad,
  kInOutQuad,
  kInSine,
  kOutSine,
  kInOutSine,
  kInCubic,
  kOutCubic,
  kInOutCubic,
  kInBounce,
  kOutBounce,
  kInOutBounce,
  kInBack,
  kOutBack,
};

// Maps progress 0..1 to eased progress (0 at 0, 1 at 1).
float Evaluate(Ease ease, float t);
// "linear", "easeOutQuad", "outQuad", ... ; false when the name is unknown.
bool EaseFromName(const std::string& name, Ease* out);

}  // namespace engine
