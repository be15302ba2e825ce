/*
 * Builds the paths of the model files from one chosen folder and tells which of them is absent;
 * choosing a folder does not promise that its files exist.
 */
#include "engine/face/FaceModels.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/UserFolders.h"

namespace engine::face {
namespace {
bool IsFolder(const std::string& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::is_directory(p, ec);
}
}  // namespace

FaceModelFiles FaceModelFiles::In(const std::string& folder) {
  FaceModelFiles f;
  f.folder = folder;
  f.detector_front = folder + "/face_detector_front_128.onnx";
  f.detector_back = folder + "/face_detector_back_256.onnx";
  f.landmarks = folder + "/face_landmarks_468.onnx";
  f.canonical_mesh = folder + "/canonical_face.json";
  return f;
}

FaceModelFiles FaceModelFiles::Find() {
  // A non-empty variable wins even when its folder does not exist, so a missing file is reported
  // under that path and no other folder is tried.
  if (const char* env = std::getenv("KILN_FACE_MODELS"); env && *env) return In(env);
#ifdef KILN_FACE_MODELS_DIR
  if (IsFolder(KILN_FACE_MODELS_DIR)) return In(KILN_FACE_MODELS_DIR);
#endif
  return In((UserCacheFolder() / "kiln" / "face-models").string());
}

std::string FaceModelFiles::FirstMissing() const {
  for (const std::string* p : {&detector_front, &detector_back, &landmarks, &canonical_mesh}) {
    std::error_code ec;
    // With the error_code form a path that cannot be examined counts as missing instead of
    // throwing.
    if (!std::filesystem::is_regular_file(*p, ec)) return *p;
  }
  return {};
}

bool FaceModelFiles::Complete() const { return FirstMissing().empty(); }

}  // namespace engine::face
