/*
 * Binds three classes to string keys in the type registry, so a class can be renamed in C++ while
 * its key stays.
 */
#include "engine/face/FaceTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/face/CameraBackground.h"
#include "engine/face/FaceMesh.h"
#include "engine/face/FaceTracker.h"

namespace engine::face {
void RegisterFaceTypes() {
  TypeRegistry::Register<FaceTracker>("FaceTracker");
  TypeRegistry::Register<FaceMesh>("FaceMesh");
  TypeRegistry::Register<CameraBackground>("CameraBackground");
}
}  // namespace engine::face
