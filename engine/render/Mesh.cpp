/*
 * Builds the stock shapes as indexed triangle lists and checks meshes for consistency. The flat
 * shapes and the box are put together from quads by one helper that appends to whatever the mesh
 * already holds, while the disc is a fan around a centre vertex. Each call returns a new mesh, so
 * a caller may change it freely.
 */
#include "engine/render/Mesh.h"

#include <cmath>

namespace engine::render {

namespace {

void AddQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal) {
  // a b c d counter-clockwise seen from the side the normal points to.
  auto base = static_cast<std::uint32_t>(m.positions.size());
  m.positions.insert(m.positions.end(), {a, b, c, d});
  m.uvs.insert(m.uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  m.normals.insert(m.normals.end(), {normal, normal, normal, normal});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace

std::shared_ptr<Mesh> Mesh::Quad() {
  auto m = std::make_shared<Mesh>();
  AddQuad(*m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
  return m;
}

std::shared_ptr<Mesh> Mesh::Plane() {
  auto m = std::make_shared<Mesh>();
  AddQuad(*m, {-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, {0, 1, 0});
  return m;
}

std::shared_ptr<Mesh> Mesh::Disc(int segments) {
  if (segments < 3) segments = 3;
  auto m = std::make_shared<Mesh>();
  m->positions.push_back({0, 0, 0});
  m->uvs.push_back({0.5f, 0.5f});
  m->normals.push_back({0, 0, -1});
  // Runs one step past the last segment, repeating the first rim point with its own vertex, so the
  // closing triangle needs no wrapped index. With 4 segments there are 5 rim vertices, 1 to 5, and
  // the last triangle is 0 4 5.
  for (int i = 0; i <= segments; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    float c = std::cos(a), s = std::sin(a);
    m->positions.push_back({0.5f * c, 0.5f * s, 0});
    m->uvs.push_back({0.5f + 0.5f * c, 0.5f + 0.5f * s});
    m->normals.push_back({0, 0, -1});
    if (i > 0) {
      auto k = static_cast<std::uint32_t>(i);
      m->indices.insert(m->indices.end(), {0, k, k + 1});
    }
  }
  return m;
}

std::shared_ptr<Mesh> Mesh::Box() {
  auto m = std::make_shared<Mesh>();
  const float h = 0.5f;
  // Faces don't share corners, since each needs its own normal: 24 vertices and 36 indices in all.
  AddQuad(*m, {-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {0, 0, -1});
  AddQuad(*m, {h, -h, h}, {-h, -h, h}, {-h, h, h}, {h, h, h}, {0, 0, 1});
  AddQuad(*m, {-h, -h, h}, {-h, -h, -h}, {-h, h, -h}, {-h, h, h}, {-1, 0, 0});
  AddQuad(*m, {h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h}, {1, 0, 0});
  AddQuad(*m, {-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}, {0, 1, 0});
  AddQuad(*m, {-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h}, {0, -1, 0});
  return m;
}

bool Mesh::Valid() const {
  if (indices.size() % 3 != 0) return false;
  // Empty optional arrays pass; a partly filled one does not.
  if (!uvs.empty() && uvs.size() != positions.size()) return false;
  if (!normals.empty() && normals.size() != positions.size()) return false;
  for (auto i : indices)
    if (i >= positions.size()) return false;
  return true;
}

}  // namespace engine::render
