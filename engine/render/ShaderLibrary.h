#pragma once

#include <map>
#include <set>
#include <string>

namespace engine::render {

enum class BlendMode { kOpaque, kAlpha, kAdditive };

// A shader as a draw needs it: the GL program, how it blends and which uniforms it has.
struct Shader {
  std::string name;
  unsigned program = 0;
  BlendMode blend = BlendMode::kOpaque;
  bool uses_texture = true;  // false: _MainTex is ignored and white is sampled
  bool dashed = false;
  bool depth_only = false;  // writes depth, leaves the colour as it was
  int mvp_location = -1;
  int color_location = -1;
  int texture_location = -1;
  int dash_period_location = -1;
  int dash_fill_location = -1;
  // The same shader without the texture fetch, for a draw that would sample the white
  // texture (the same colours, and on a software rasteriser a good deal cheaper per pixel);
  // none for the dotted line, and the twin itself has none.
  const Shader* untextured = nullptr;
};

// The named shaders, compiled once the GL context exists. Every draw uses one vertex
// layout (position, uv, colour), so all of them share a vertex stage.
class ShaderLibrary {
 public:
  ShaderLibrary() = default;
  ~ShaderLibrary();
  ShaderLibrary(const ShaderLibrary&) = delete;
  ShaderLibrary& operator=(const ShaderLibrary&) = delete;

  // False with a log line when a program does not compile or link.
  bool Init();
  void Release();

  // Has every program drawn once on the bound screen in each state the engine draws with
  // (depth, blending, samplers), so that a software rasteriser builds its code for them now, before
  // the first frame, rather than in the middle of the frame that first needs one. Leaves
  // the screen bound and cleared. Returns how many draws it made.
  int Precompile(int screen_width, int screen_height);

  // The shader of that name; unknown names get Unlit/Color and one log line per name.
  const Shader& Find(const std::string& name);
  bool Has(const std::string& name) const { return shaders_.count(name) != 0; }

 private:
  std::map<std::string, Shader> shaders_;
  std::map<std::string, Shader> untextured_;
  std::set<std::string> unknown_logged_;
  unsigned basic_program_ = 0;
  unsigned plain_program_ = 0;
  unsigned dotted_program_ = 0;
};

}  // namespace engine::render
