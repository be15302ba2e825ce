/*
 * Reads the reference face mesh from JSON, refusing the whole file if any count or index is wrong,
 * and keeps one copy for all callers.
 */
#include "engine/face/CanonicalFace.h"

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/face/FaceModels.h"
#include "engine/face/TrackedFace.h"

namespace engine::face {

std::optional<CanonicalFace> CanonicalFace::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log("face: canonical face " + path + " cannot be read");
    return std::nullopt;
  }
  try {
    const auto j = nlohmann::json::parse(in);
    const auto& p = j.at("positions");
    const auto& u = j.at("uvs");
    const auto& t = j.at("triangles");
    // The arrays are flat, so landmark i has its position at i * 3 and its uv at i * 2; these
    // counts keep the unchecked indexing below in range.
    if (p.size() != kLandmarkCount * 3 || u.size() != kLandmarkCount * 2 || t.empty() ||
        t.size() % 3 != 0) {
      Log("face: canonical face " + path + " has the wrong number of values");
      return std::nullopt;
    }
    CanonicalFace f;
    for (size_t i = 0; i < kLandmarkCount; ++i) {
      f.positions.push_back(
          {p[i * 3].get<float>(), p[i * 3 + 1].get<float>(), p[i * 3 + 2].get<float>()});
      f.uvs.push_back({u[i * 2].get<float>(), u[i * 2 + 1].get<float>()});
    }
    for (const auto& v : t) {
      const auto i = v.get<std::uint32_t>();
      // A negative index is refused here too: -1 converts to 4294967295.
      if (i >= kLandmarkCount) {
        Log("face: canonical face " + path + " names a vertex that is not there");
        return std::nullopt;
      }
      f.triangles.push_back(i);
    }
    return f;
  } catch (const nlohmann::json::exception& e) {
    // Bad syntax, a missing key or a non-numeric coordinate ends here.
    Log("face: canonical face " + path + " is malformed: " + e.what());
    return std::nullopt;
  }
}

const CanonicalFace* CanonicalFace::Installed() {
  static std::once_flag once;
  static std::optional<CanonicalFace> face;
  // A failed load also counts as done, so later calls return null without trying again.
  std::call_once(once, [] { face = Load(FaceModelFiles::Find().canonical_mesh); });
  return face ? &*face : nullptr;
}

}  // namespace engine::face
