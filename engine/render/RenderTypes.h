#pragma once

namespace engine::render {
// Makes the scene's drawing components known to layouts: "Camera", "MeshFilter",
// "MeshRenderer", "LineRenderer".
void RegisterRenderTypes();
}  // namespace engine::render
