#pragma once

namespace engine::face {
// Makes the face-tracking kit known to layouts: "FaceTracker", "FaceMesh",
// "CameraBackground".
void RegisterFaceTypes();
}  // namespace engine::face
