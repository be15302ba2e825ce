/*
 * Computes easing curves and finds a curve by its name. Evaluate clamps progress first and then
 * applies one formula per curve; the three bounce curves share OutBounce, mirrored or halved as
 * needed.
 */
#include "engine/core/Easing.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Math.h"

namespace engine {
namespace {

float OutBounce(float t) {
  const float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::kLinear:
      return t;
    case Ease::kInQuad:
      return t * t;
    case Ease::kOutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::kInOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::kInSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::kOutSine:
      return std::sin(t * kPi / 2);
    case Ease::kInOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::kInCubic:
      return t * t * t;
    case Ease::kOutCubic:
      return 1 - std::pow(1 - t, 3.0f);
    case Ease::kInOutCubic:
      return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::kInBounce:
      return 1 - OutBounce(1 - t);
    case Ease::kOutBounce:
      return OutBounce(t);
    case Ease::kInOutBounce:
      // Each half runs a whole bounce at double speed and half height. At t = 0.25 this is (1 -
      // OutBounce(0.5)) / 2 = 0.117.
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    // The result leaves 0..1 on the way: at t = 0.5 it is 0.338 - 0.425 = -0.088. Callers must
    // accept that.
    case Ease::kInBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      return c3 * t * t * t - c1 * t * t;
    }
    case Ease::kOutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    }
  }
  return t;
}

// Case is ignored and a leading "ease" dropped, so "easeOutQuad" is looked up as "outquad". An
// unknown name leaves *out untouched.
bool EaseFromName(const std::string& name, Ease* out) {
  std::string n;
  for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n.rfind("ease", 0) == 0) n = n.substr(4);
  static const struct {
    const char* name;
    Ease ease;
  } kNames[] = {{"linear", Ease::kLinear},           {"inquad", Ease::kInQuad},
                {"outquad", Ease::kOutQuad},         {"inoutquad", Ease::kInOutQuad},
                {"insine", Ease::kInSine},           {"outsine", Ease::kOutSine},
                {"inoutsine", Ease::kInOutSine},     {"incubic", Ease::kInCubic},
                {"outcubic", Ease::kOutCubic},       {"inoutcubic", Ease::kInOutCubic},
                {"inbounce", Ease::kInBounce},       {"outbounce", Ease::kOutBounce},
                {"inoutbounce", Ease::kInOutBounce}, {"inback", Ease::kInBack},
                {"outback", Ease::kOutBack}};
  for (const auto& e : kNames) {
    if (n == e.name) {
      *out = e.ease;
      return true;
    }
  }
  return false;
}

}  // namespace engine
