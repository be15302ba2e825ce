#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine::face {

// The canonical face: one vertex per landmark, in centimetres (x to the face's left as the
// camera sees it, y up, z toward the camera), with its texture layout and triangles.
struct CanonicalFace {
  std::vector<Vec3> positions;
  std::vector<Vec2> uvs;  // v from the top of the mask picture
  std::vector<std::uint32_t> triangles;

  // Reads the set-up step's JSON ({"positions": [...], "uvs": [...], "triangles": [...]});
  // nothing, with a log line, when it is missing or malformed.
  static std::optional<CanonicalFace> Load(const std::string& path);
  // The face of the installed models, loaded once; null when there is none.
  static const CanonicalFace* Installed();
};

}  // namespace engine::face
