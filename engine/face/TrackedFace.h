#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine::face {

inline constexpr int kLandmarkCount = 468;

// One tracked face in one camera picture. Points are pixels of the picture as captured
// (origin top-left, x right, y down); z is depth in the same pixel units, larger away from
// the camera, relative to the face's centre.
struct TrackedFace {
  bool found = false;
  std::vector<Vec3> landmarks;  // kLandmarkCount when found
  float presence = 0;           // 0..1
  // Head pose in the camera's frame (x right, y down, z forward; units of the canonical
  // face, centimetres); valid when `pose_valid`.
  bool pose_valid = false;
  Vec3 rotation_vector;  // axis * angle, radians
  Vec3 translation;
  int image_width = 0;
  int image_height = 0;
  std::uint64_t frame_index = 0;  // counts the pictures the worker tracked
};

}  // namespace engine::face
