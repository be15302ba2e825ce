/*
 * Checks the OBJ parser and the ready-made meshes without drawing anything. The parser gets its
 * text straight from memory and answers with a result that carries a mesh or, on bad input, an
 * error text, and the tests read one or the other. The ready-made shapes are checked through their
 * own data: validity, index counts and centring.
 */
#include <gtest/gtest.h>

#include "engine/render/ObjLoader.h"

namespace engine::render {
namespace {

TEST(ObjLoader, FacesBecomeTrianglesWithSharedCorners) {
  const char* text =
      "# a square and a triangle\n"
      "o thing\nmtllib x.mtl\n"
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "vn 0 0 -1\n"
      "usemtl red\ns off\n"
      "f 1/1/1 2/2/1 3/3/1 4/4/1\n"
      "f -4/-4/-1 -2/-2/-1 -1/-1/-1\r\n";
  ObjResult r = ParseObj(text);
  ASSERT_TRUE(r.mesh) << r.error;
  // The square splits into two triangles and the second face is one, so there are 3 * 3 = 9
  // indices. Negative numbers count back from the newest entry: with four positions, -4 means 1
  // and -2 means 3. The triangle's corners therefore repeat corners of the square and add no
  // vertex.
  EXPECT_EQ(r.mesh->positions.size(), 4u);
  EXPECT_EQ(r.mesh->indices.size(), 9u);
  EXPECT_EQ(r.mesh->uvs.size(), 4u);
  EXPECT_EQ(r.mesh->normals.size(), 4u);
  EXPECT_TRUE(r.mesh->Valid());
}

TEST(ObjLoader, BadInputSaysWhichLine) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"v 0 0 0\nv 1 0 0\nf 1 2\n", "line 3"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 4\n", "line 4"},
      {"v 0 0\n", "line 1"},
      {"v 0 0 0\nv a 0 0\n", "line 2"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1/9 2 3\n", "line 4"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 0 1 2\n", "line 4"},
      {"v 0 0 0\n", "no faces"},
      {"", "no faces"},
  };
  for (const Case& c : cases) {
    ObjResult r = ParseObj(c.text);
    EXPECT_FALSE(r.mesh) << c.text;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.text << " -> " << r.error;
  }
  EXPECT_FALSE(LoadObjFile("/nonexistent/model.obj").mesh);
}

TEST(BuiltInMeshes, AreValidAndCentred) {
  for (const MeshRef& m : {Mesh::Quad(), Mesh::Plane(), Mesh::Disc(), Mesh::Box()}) {
    ASSERT_TRUE(m->Valid());
    Vec3 lo = m->positions[0], hi = lo;
    for (Vec3 p : m->positions) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    EXPECT_NEAR(Length((lo + hi) * 0.5f), 0, 1e-4f);
  }
  EXPECT_EQ(Mesh::Box()->indices.size(), 36u);
  EXPECT_EQ(Mesh::Disc(1)->indices.size(), 9u);  // at least a triangle's worth of segments
  EXPECT_TRUE(Mesh::Disc(1)->Valid());
}

}  // namespace
}  // namespace engine::render
