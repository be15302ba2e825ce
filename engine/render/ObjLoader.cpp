/*
 * Reads OBJ text in two passes. The first goes line by line, collecting positions, texture
 * coordinates and normals and resolving face corners to absolute indices; the second turns each
 * distinct corner into one mesh vertex and splits the faces into triangles. The passes are
 * separate because the optional arrays must be either empty or full, which is known only once
 * every face has been read. Any malformed line ends the parse with an error instead of a partial
 * mesh.
 */
#include "engine/render/ObjLoader.h"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

namespace engine::render {

namespace {

std::string_view NextToken(std::string_view& s) {
  // Carriage return counts as a blank, so files with CRLF line ends parse the same.
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) {
    s = {};
    return {};
  }
  size_t e = s.find_first_of(" \t\r", b);
  if (e == std::string_view::npos) e = s.size();
  std::string_view tok = s.substr(b, e - b);
  s.remove_prefix(e);
  return tok;
}

bool ParseFloat(std::string_view tok, float& out) {
  if (tok.empty()) return false;
  // from_chars does not accept a leading plus sign.
  if (tok.front() == '+') tok.remove_prefix(1);
  auto [p, ec] = std::from_chars(tok.data(), tok.data() + tok.size(), out);
  // The whole token must be used up, so "1.5x" is an error and not 1.5.
  return ec == std::errc() && p == tok.data() + tok.size();
}

// One face corner "v", "v/vt", "v//vn" or "v/vt/vn"; 1-based, negative counts from the end.
// Zero means absent.
bool ParseCorner(std::string_view tok, const size_t counts[3], long resolved[3]) {
  for (int k = 0; k < 3; ++k) resolved[k] = 0;
  for (int k = 0; k < 3; ++k) {
    size_t slash = tok.find('/');
    std::string_view part = tok.substr(0, slash);
    if (!part.empty()) {
      long v = 0;
      auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
      if (ec != std::errc() || p != part.data() + part.size() || v == 0) return false;
      long n = static_cast<long>(counts[k]);
      // With 8 positions read so far, -1 becomes 8 and -8 becomes 1; -9 becomes 0 and is refused
      // below.
      long idx = v > 0 ? v : n + v + 1;
      if (idx < 1 || idx > n) return false;
      resolved[k] = idx;
    } else if (k == 0) {
      return false;
    }
    if (slash == std::string_view::npos) break;
    tok.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace

ObjResult ParseObj(std::string_view text) {
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> uvs;
  auto mesh = std::make_shared<Mesh>();
  std::map<std::tuple<long, long, long>, std::uint32_t> corners;
  bool any_uv = false, any_normal = false;
  struct Corner {
    long v, t, n;
  };
  std::vector<std::vector<Corner>> faces;

  int line_no = 0;
  auto fail = [&](const std::string& why) {
    return ObjResult{nullptr, "OBJ line " + std::to_string(line_no) + ": " + why};
  };
  while (!text.empty()) {
    ++line_no;
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::string_view key = NextToken(line);
    if (key.empty()) continue;
    if (key == "v" || key == "vn" || key == "vt") {
      float f[3] = {0, 0, 0};
      int need = key == "vt" ? 2 : 3;
      for (int k = 0; k < need; ++k)
        if (!ParseFloat(NextToken(line), f[k]))
          return fail("bad number in '" + std::string(key) + "'");
      if (key == "v") positions.push_back({f[0], f[1], f[2]});
      if (key == "vn") normals.push_back({f[0], f[1], f[2]});
      if (key == "vt") uvs.push_back({f[0], f[1]});
    } else if (key == "f") {
      // Counts as of this line, since negative indices are relative to it. A face can therefore
      // name only data that stands above it.
      const size_t counts[3] = {positions.size(), uvs.size(), normals.size()};
      std::vector<Corner> face;
      for (std::string_view tok = NextToken(line); !tok.empty(); tok = NextToken(line)) {
        long r[3];
        if (!ParseCorner(tok, counts, r)) return fail("bad face corner '" + std::string(tok) + "'");
        face.push_back({r[0], r[1], r[2]});
        any_uv |= r[1] != 0;
        any_normal |= r[2] != 0;
      }
      if (face.size() < 3) return fail("a face needs at least three corners");
      faces.push_back(std::move(face));
    }
    // Everything else (o, g, s, usemtl, mtllib, l, p) carries nothing a mesh needs.
  }
  if (faces.empty()) return {nullptr, "OBJ has no faces"};

  for (const auto& face : faces) {
    std::vector<std::uint32_t> ids;
    for (const Corner& c : face) {
      // Corners that match in all three indices share a vertex; the same position with another
      // normal or texture coordinate gets its own.
      auto key = std::make_tuple(c.v, c.t, c.n);
      auto [it, inserted] =
          corners.try_emplace(key, static_cast<std::uint32_t>(mesh->positions.size()));
      if (inserted) {
        mesh->positions.push_back(positions[c.v - 1]);
        // Once any corner has a coordinate, those without get a zero value, which keeps the array
        // level with positions. Normals work the same way.
        if (any_uv) mesh->uvs.push_back(c.t ? uvs[c.t - 1] : Vec2{});
        if (any_normal) mesh->normals.push_back(c.n ? normals[c.n - 1] : Vec3{});
      }
      ids.push_back(it->second);
    }
    // Fan from the first corner: 0 1 2 3 gives 0 1 2 and 0 2 3, which suits convex polygons.
    for (size_t k = 1; k + 1 < ids.size(); ++k)
      mesh->indices.insert(mesh->indices.end(), {ids[0], ids[k], ids[k + 1]});
  }
  return {mesh, {}};
}

ObjResult LoadObjFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {nullptr, "cannot open OBJ file " + path};
  std::ostringstream ss;
  ss << in.rdbuf();
  ObjResult r = ParseObj(ss.str());
  if (!r.mesh) r.error = path + ": " + r.error;
  return r;
}

}  // namespace engine::render
