#pragma once

namespace engine {

// Where a block of text sits in its rectangle. Layouts write the number (0 upper left ...
// 8 lower right).
enum class TextAnchor {
  kUpperLeft,
  kUpperCenter,
  kUpperRight,
  kMiddleLeft,
  kMiddleCenter,
  kMiddleRight,
  kLowerLeft,
  kLowerCenter,
  kLowerRight,
};

}  // namespace engine
