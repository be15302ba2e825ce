#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Vertex.h"

namespace engine::render {

// A line through ordered world-space points, drawn as a ribbon that faces the camera.
// Colour and width go from the start values to the end values along the line's length.
struct PolylineData {
  std::vector<Vec3> points;
  int point_count = -1;  // how many of `points` are drawn; below zero: all
  Color start_color;
  Color end_color;
  float start_width = 1;
  float end_width = 1;
  MaterialData material;
};

// Appends the ribbon's triangles. `eye` is the camera position for a perspective camera;
// for an orthographic one pass `orthographic` and the camera's forward as `forward`.
// The texture coordinate u is the distance along the line in world units, so a dashed
// material spaces its dashes by length along the line whatever the width; v runs 0..1
// across. Points that repeat the previous one are skipped.
void BuildRibbon(const PolylineData& line, Vec3 eye, Vec3 forward, bool orthographic,
                 std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices);

}  // namespace engine::render
