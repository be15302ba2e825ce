/*
 * Builds three GL programs that share one vertex shader, and serves named Shader records that
 * refer to them. Init links the programs, fills the table of names, then pairs each record on the
 * basic program with a twin that does no texture lookup. Release deletes the programs and empties
 * both maps, so references from Find and the `untextured` pointers last only until the next Init
 * or Release. Init needs a current GL context, and so does Release while programs exist.
 */
#include "engine/render/ShaderLibrary.h"

#include <epoxy/gl.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Material.h"

namespace engine::render {

namespace {

// The attribute locations are fixed here, so one vertex layout fits all three programs.
constexpr const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_mvp;
out vec2 v_uv;
out vec4 v_color;
void main() {
  gl_Position = u_mvp * vec4(a_position, 1.0);
  v_uv = a_uv;
  v_color = a_color;
}
)";

// The texture is sampled even for records whose `uses_texture` is false, so whatever is bound to
// the unit still tints the result.
constexpr const char* kBasicFragmentSource = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
uniform vec4 u_color;
out vec4 frag;
void main() {
  frag = texture(u_tex, v_uv) * u_color * v_color;
}
)";

// Gives what the basic shader gives with a texture that is opaque white everywhere, without the
// lookup.
constexpr const char* kPlainFragmentSource = R"(#version 330 core
in vec4 v_color;
uniform vec4 u_color;
out vec4 frag;
void main() {
  frag = u_color * v_color;
}
)";

// u is the length along the line; each period holds one dash at its start.
constexpr const char* kDottedFragmentSource = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
uniform vec4 u_color;
uniform float u_dash_period;
uniform float u_dash_fill;
out vec4 frag;
void main() {
  float phase = fract(v_uv.x / u_dash_period);
  if (phase >= u_dash_fill) discard;
  frag = texture(u_tex, vec2(phase / u_dash_fill, v_uv.y)) * u_color * v_color;
}
)";

// The compiler's or linker's message for a shader or program object.
template <class GetIv, class GetLog>
std::string InfoLog(GLuint object, GetIv get_iv, GetLog get_log) {
  // GL's length counts the closing zero and is 0 when there is no message; the one-byte minimum
  // then still yields a valid empty string.
  GLint len = 0;
  get_iv(object, GL_INFO_LOG_LENGTH, &len);
  std::vector<char> log(static_cast<size_t>(len > 0 ? len : 1), '\0');
  get_log(object, len, nullptr, log.data());
  return log.data();
}

// Returns 0 on failure, which GL never uses as a shader's name, so callers can test for it.
unsigned CompileStage(GLenum stage, const char* source, const char* what) {
  GLuint s = glCreateShader(stage);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    LogError(std::string("render: shader ") + what +
             " does not compile: " + InfoLog(s, glGetShaderiv, glGetShaderInfoLog));
    glDeleteShader(s);
    return 0;
  }
  return s;
}

unsigned LinkProgram(const char* fragment_source, const char* what) {
  // Both stages are compiled before either is checked, so one run logs the errors of both.
  GLuint vs = CompileStage(GL_VERTEX_SHADER, kVertexSource, what);
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragment_source, what);
  if (vs == 0 || fs == 0) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Deleting an attached shader only marks it: GL frees it along with the program, so no shader
  // names need to be kept.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    LogError(std::string("render: shader ") + what +
             " does not link: " + InfoLog(p, glGetProgramiv, glGetProgramInfoLog));
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace

ShaderLibrary::~ShaderLibrary() { Release(); }

bool ShaderLibrary::Init() {
  // Makes a repeated Init start clean instead of leaking the earlier programs.
  Release();
  basic_program_ = LinkProgram(kBasicFragmentSource, "unlit");
  dotted_program_ = LinkProgram(kDottedFragmentSource, "dotted line");
  plain_program_ = LinkProgram(kPlainFragmentSource, "untextured");
  // All or nothing: if one program fails, the others are deleted too and the tables stay empty.
  if (basic_program_ == 0 || dotted_program_ == 0 || plain_program_ == 0) {
    Release();
    return false;
  }
  auto add = [&](const char* name, unsigned program, BlendMode blend, bool textured, bool dashed) {
    Shader s;
    s.name = name;
    s.program = program;
    s.blend = blend;
    s.uses_texture = textured;
    s.dashed = dashed;
    // A uniform the program does not have gets location -1, which glUniform calls silently ignore,
    // so one record type serves every program.
    s.mvp_location = glGetUniformLocation(program, "u_mvp");
    s.color_location = glGetUniformLocation(program, "u_color");
    s.texture_location = glGetUniformLocation(program, "u_tex");
    s.dash_period_location = glGetUniformLocation(program, "u_dash_period");
    s.dash_fill_location = glGetUniformLocation(program, "u_dash_fill");
    shaders_[name] = s;
  };
  add(kUnlitColor, basic_program_, BlendMode::kOpaque, false, false);
  add(kUnlitTexture, basic_program_, BlendMode::kOpaque, true, false);
  add(kUnlitTransparent, basic_program_, BlendMode::kAlpha, true, false);
  add(kParticlesAdditive, basic_program_, BlendMode::kAdditive, true, false);
  // With a period of 2 and a fill of 0.5, u = 2.5 has phase 0.25 and samples the texture halfway
  // along the dash, while u = 3.5 has phase 0.75 and is discarded.
  add(kDottedLine, dotted_program_, BlendMode::kAlpha, true, true);
  add(kDepthOnly, basic_program_, BlendMode::kOpaque, false, false);
  // Must come before the loop below, since the twins copy the flag from their records.
  shaders_[kDepthOnly].depth_only = true;
  for (auto& [name, shader] : shaders_) {
    if (shader.program != basic_program_) continue;
    // The copy is taken before `untextured` is set on the original, so the twin does not point to
    // itself.
    Shader& twin = untextured_[name] = shader;
    twin.program = plain_program_;
    twin.uses_texture = false;
    // Locations belong to one program, so those copied from the basic program cannot be used with
    // the plain one.
    twin.mvp_location = glGetUniformLocation(plain_program_, "u_mvp");
    twin.color_location = glGetUniformLocation(plain_program_, "u_color");
    twin.texture_location = -1;
    shader.untextured = &twin;  // map nodes stay where they are
  }
  return true;
}

// Zeroing the names makes a second call harmless: the destructor makes no GL calls after an
// explicit Release.
void ShaderLibrary::Release() {
  if (basic_program_ != 0) glDeleteProgram(basic_program_);
  if (dotted_program_ != 0) glDeleteProgram(dotted_program_);
  if (plain_program_ != 0) glDeleteProgram(plain_program_);
  basic_program_ = dotted_program_ = plain_program_ = 0;
  shaders_.clear();
  untextured_.clear();
}

// An unknown name is logged once, then drawn with the fallback record. That record exists only
// after a successful Init; without it, at() throws.
const Shader& ShaderLibrary::Find(const std::string& name) {
  auto it = shaders_.find(name);
  if (it != shaders_.end()) return it->second;
  if (unknown_logged_.insert(name).second)
    Log("render: no shader named '" + name + "', drawing it as " + kUnlitColor);
  return shaders_.at(kUnlitColor);
}

}  // namespace engine::render
