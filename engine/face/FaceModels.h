#pragma once

#include <string>

namespace engine::face {

// Where the set-up step put the face models: $KILN_FACE_MODELS when set, else the build
// tree's folder, else $XDG_CACHE_HOME/kiln/face-models (~/.cache when unset).
struct FaceModelFiles {
  std::string folder;
  std::string detector_front;  // 128x128 detector, ONNX
  std::string detector_back;   // 256x256 detector for small faces, ONNX
  std::string landmarks;       // 468-point landmark model, ONNX
  std::string canonical_mesh;  // canonical face: positions, texture layout, triangles (JSON)

  static FaceModelFiles Find();
  static FaceModelFiles In(const std::string& folder);
  // True when every file is there.
  bool Complete() const;
  // The first missing file, for a log line.
  std::string FirstMissing() const;
};

}  // namespace engine::face
