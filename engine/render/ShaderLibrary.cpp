/*
 * Builds three GL programs from one vertex shader and three fragment shaders, and hands them out
 * by name as records that hold blend mode, flags and uniform locations. Init links the programs
 * and fills the tables, Precompile may then draw with them once to warm up the driver, and Find
 * looks a name up while drawing. Init, Precompile and a Release that has programs to delete need
 * the GL context current. The records live until the next Release, which Init also runs first.
 */
#include "engine/render/ShaderLibrary.h"

#include <epoxy/gl.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Vertex.h"

namespace engine::render {

namespace {

// Every source is written once, in the language both dialects share; the context's dialect
// comes first. On ES, all arithmetic and texture reads are at full precision so that the
// pictures match those of the desktop.
constexpr const char* kDesktopPrelude = "#version 330 core\n";
constexpr const char* kEsPrelude =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n";

// Shared by all three programs. The fixed locations let one vertex layout serve each of them, and
// a fragment shader that has no use for v_uv may leave it out.
constexpr const char* kVertexSource = R"(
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

constexpr const char* kBasicFragmentSource = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
uniform vec4 u_color;
out vec4 frag;
void main() {
  frag = texture(u_tex, v_uv) * u_color * v_color;
}
)";

// Gives what the basic shader gives with a texture of opaque white, without the texture read.
constexpr const char* kPlainFragmentSource = R"(
in vec4 v_color;
uniform vec4 u_color;
out vec4 frag;
void main() {
  frag = u_color * v_color;
}
)";

// u is the length along the line; each period holds one dash at its start.
constexpr const char* kDottedFragmentSource = R"(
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
  // GL counts the closing zero in the length and reports 0 when there is no message. The buffer
  // holds at least one zero, so it is a valid empty string even then.
  GLint len = 0;
  get_iv(object, GL_INFO_LOG_LENGTH, &len);
  std::vector<char> log(static_cast<size_t>(len > 0 ? len : 1), '\0');
  get_log(object, len, nullptr, log.data());
  return log.data();
}

// Returns 0 after logging the message and deleting the shader when it does not compile. GL joins
// the two parts into one source; the prelude leads because #version has to come before any other
// code.
unsigned CompileStage(GLenum stage, const char* source, const char* what) {
  GLuint s = glCreateShader(stage);
  const char* parts[2] = {epoxy_is_desktop_gl() ? kDesktopPrelude : kEsPrelude, source};
  glShaderSource(s, 2, parts, nullptr);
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
  GLuint vs = CompileStage(GL_VERTEX_SHADER, kVertexSource, what);
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragment_source, what);
  // Checked only after both stages were compiled, so one run logs the errors of both.
  if (vs == 0 || fs == 0) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Only marks the stages for deletion: GL keeps them while they are attached and frees them with
  // the program.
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

// All or nothing: if one program fails, the others are deleted too and the tables stay empty. May
// be called again, as it releases the earlier programs first.
bool ShaderLibrary::Init() {
  Release();
  basic_program_ = LinkProgram(kBasicFragmentSource, "unlit");
  dotted_program_ = LinkProgram(kDottedFragmentSource, "dotted line");
  plain_program_ = LinkProgram(kPlainFragmentSource, "untextured");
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
    // A uniform the program lacks gets -1, which glUniform calls silently ignore, so the dash
    // locations need no special case for undashed shaders.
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
  // With a period of 2 and a fill of 0.5, u = 4.6 has phase 0.3 and reads the texture at 0.6 of
  // its width, while u = 5.2 has phase 0.6 and is discarded.
  add(kDottedLine, dotted_program_, BlendMode::kAlpha, true, true);
  add(kDepthOnly, basic_program_, BlendMode::kOpaque, false, false);
  // Has to come before the loop below, which copies the flag into the twin.
  shaders_[kDepthOnly].depth_only = true;
  for (auto& [name, shader] : shaders_) {
    // The dotted shader gets no twin: the plain program has no dash test.
    if (shader.program != basic_program_) continue;
    // The twin keeps name, blend mode and flags, but its locations are asked for again because
    // they belong to one linked program.
    Shader& twin = untextured_[name] = shader;
    twin.program = plain_program_;
    twin.uses_texture = false;
    twin.mvp_location = glGetUniformLocation(plain_program_, "u_mvp");
    twin.color_location = glGetUniformLocation(plain_program_, "u_color");
    twin.texture_location = -1;
    shader.untextured = &twin;  // map nodes stay where they are
  }
  return true;
}

// Makes every Shader reference from Find invalid. Both tables go together, as records in the first
// point into the second. The zero checks make a second call, such as the destructor's, free of GL
// calls.
void ShaderLibrary::Release() {
  if (basic_program_ != 0) glDeleteProgram(basic_program_);
  if (dotted_program_ != 0) glDeleteProgram(dotted_program_);
  if (plain_program_ != 0) glDeleteProgram(plain_program_);
  basic_program_ = dotted_program_ = plain_program_ = 0;
  shaders_.clear();
  untextured_.clear();
}

// Draws a small triangle in each listed mix of program, depth, blend and sampling state, so that
// code the driver generates on first use is made now and not in the middle of a frame. Expects the
// screen's framebuffer to be bound and leaves it cleared to black. Returns the number of draws and
// clears, or 0 without programs: the 19 states give 140 draws, and the 3 clears make it 143.
int ShaderLibrary::Precompile(int screen_width, int screen_height) {
  if (basic_program_ == 0) return 0;
  // The screen's formats are those of every render target (RGBA8 with depth and stencil).
  GLint screen_fbo = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screen_fbo);
  // Pictures as the texture cache makes them, without and with mipmaps, of sizes that are
  // and are not powers of two (the rasteriser's code differs), and a streamed one (storage
  // of one level).
  const std::uint8_t texels[5 * 4 * 4] = {};
  // Without mipmaps the minifying filter must be GL_LINEAR: GL's default expects the smaller
  // levels and would treat the texture as incomplete. The 80 bytes of texels cover the larger
  // size, 4 x 4 x 4 = 64.
  auto make_texture = [&](int w, int h, bool mipmaps, bool one_level) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, one_level ? 0 : 1000);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    return t;
  };
  const GLuint textures[] = {make_texture(4, 4, false, false), make_texture(5, 3, false, false),
                             make_texture(4, 4, true, false), make_texture(5, 3, true, false),
                             make_texture(5, 3, false, true)};
  // The 2D layer's samplers (clamped, linear or mipmapped) and none (the texture's own).
  GLuint samplers[2] = {0, 0};
  // A bound sampler object overrides the texture's own filters and wrapping; binding 0 brings
  // those back.
  glGenSamplers(2, samplers);
  glSamplerParameteri(samplers[0], GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(samplers[1], GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  for (int i = 0; i < 2; ++i) {
    glSamplerParameteri(samplers[i], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(samplers[i], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(samplers[i], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // One triangle over a corner pixel, in every vertex layout's place.
  const float vertices[3][9] = {{-1, -1, 0, 0, 0, 1, 1, 1, 1},
                                {-0.9f, -1, 0, 1, 0, 1, 1, 1, 1},
                                {-1, -0.9f, 0, 0, 1, 1, 1, 1, 1}};
  GLuint vao = 0, vbo = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
  SetVertexLayout();

  // Inside this function kDepthOnly is this enumerator and hides the shader name that Init uses.
  enum Depth { kNoDepth, kDepthWrite, kDepthTest, kDepthOnly };
  enum Blend { kNoBlend, kAlphaBlend, kAdditiveBlend, kPremultiplied };
  enum Sampling { kOwn, kOwnMipmapped, kOwnNearest, kClamped, kClampedMipmapped };
  struct State {
    unsigned program;
    Depth depth;
    Blend blend;
    Sampling sampling;
  };
  std::vector<State> states;
  // The 2D layer: no depth, opaque or blended, through its clamped samplers.
  for (Blend b : {kNoBlend, kAlphaBlend}) {
    for (Sampling s : {kClamped, kClampedMipmapped})
      states.push_back({basic_program_, kNoDepth, b, s});
    states.push_back({plain_program_, kNoDepth, b, kOwn});
  }
  // Meshes and lines: opaque ones write depth, blended ones only test it.
  for (auto [d, b] : {std::pair{kDepthWrite, kNoBlend}, std::pair{kDepthTest, kAlphaBlend},
                      std::pair{kDepthTest, kAdditiveBlend}}) {
    for (Sampling s : {kOwn, kOwnMipmapped}) states.push_back({basic_program_, d, b, s});
    states.push_back({plain_program_, d, b, kOwn});
  }
  states.push_back({dotted_program_, kDepthTest, kAlphaBlend, kOwn});
  states.push_back({plain_program_, kDepthOnly, kNoBlend, kOwn});
  // The kept 2D layer laid over the screen, texel for texel.
  states.push_back({basic_program_, kNoDepth, kNoBlend, kOwnNearest});
  states.push_back({basic_program_, kNoDepth, kPremultiplied, kOwnNearest});

  // The vertices are already in clip space.
  const Mat4 identity = Mat4::Identity();
  int draws = 0;
  glActiveTexture(GL_TEXTURE0);
  glViewport(0, 0, screen_width, screen_height);
  {
    for (const State& st : states) {
      glUseProgram(st.program);
      glUniformMatrix4fv(glGetUniformLocation(st.program, "u_mvp"), 1, GL_FALSE, identity.m);
      glUniform4f(glGetUniformLocation(st.program, "u_color"), 1, 1, 1, 1);
      glUniform1i(glGetUniformLocation(st.program, "u_tex"), 0);
      // Both dash uniforms start at 0 after linking, and the dotted shader divides by them.
      glUniform1f(glGetUniformLocation(st.program, "u_dash_period"), 1);
      glUniform1f(glGetUniformLocation(st.program, "u_dash_fill"), 0.5f);
      if (st.depth == kNoDepth) {
        glDisable(GL_DEPTH_TEST);
      } else {
        glEnable(GL_DEPTH_TEST);
        // All triangles lie at the same depth, so with GL_LESS those after the first depth write
        // would be rejected.
        glDepthFunc(GL_LEQUAL);
      }
      glDepthMask(st.depth == kDepthWrite || st.depth == kDepthOnly ? GL_TRUE : GL_FALSE);
      const GLboolean colour = st.depth == kDepthOnly ? GL_FALSE : GL_TRUE;
      glColorMask(colour, colour, colour, colour);
      switch (st.blend) {
        case kNoBlend:
          glDisable(GL_BLEND);
          break;
        case kAlphaBlend:
          glEnable(GL_BLEND);
          // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5
          // + 1 x 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
          glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
          break;
        case kAdditiveBlend:
          glEnable(GL_BLEND);
          // Adds light only; the target's alpha is left as it was.
          glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
          break;
        case kPremultiplied:
          glEnable(GL_BLEND);
          glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
          break;
      }
      const bool mipmapped = st.sampling == kOwnMipmapped || st.sampling == kClampedMipmapped;
      glBindSampler(0, st.sampling == kClamped            ? samplers[0]
                       : st.sampling == kClampedMipmapped ? samplers[1]
                                                          : 0);
      const GLint filter = st.sampling == kOwnNearest ? GL_NEAREST : GL_LINEAR;
      for (int i = 0; i < 5; ++i) {
        const bool with_mipmaps = i == 2 || i == 3;
        // Pairs mipmapped sampling with textures 2 and 3, which have the full chain. The first two
        // would be incomplete under such a filter.
        if (with_mipmaps != mipmapped) continue;
        if (st.program == plain_program_ && i > 0) break;  // samples nothing
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        // Set for each state because the texture keeps the filter of the state before; mipmapped
        // ones keep what make_texture gave them.
        if (!mipmapped) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        // Pictures repeat, render targets (and the kept 2D layer) are clamped; with and
        // without the scissor (the 2D layer's clips, a frame drawn in part).
        for (const GLint wrap : {GL_REPEAT, GL_CLAMP_TO_EDGE}) {
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
          for (const bool scissor : {false, true}) {
            if (scissor) {
              glEnable(GL_SCISSOR_TEST);
              glScissor(0, 0, 2, 2);
            } else {
              glDisable(GL_SCISSOR_TEST);
            }
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++draws;
          }
          // The bound sampler fixes the wrapping, so a second round would repeat the same state.
          if (st.sampling == kClamped || st.sampling == kClampedMipmapped) break;
        }
      }
    }
  }
  // Clears of part of the screen (a camera's view drawn in part) take a drawing path too.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The last state left depth writes off, and glClear obeys the write masks.
  glDepthMask(GL_TRUE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 2, 2);
  for (const GLbitfield mask :
       {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}) {
    glClear(mask);
    ++draws;
  }
  // Waits until the draws have really run, so that work the driver puts off is also done before
  // returning.
  glFinish();
  glDisable(GL_SCISSOR_TEST);
  glBindSampler(0, 0);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteSamplers(2, samplers);
  glDeleteTextures(5, textures);
  glBindFramebuffer(GL_FRAMEBUFFER, screen_fbo);
  glViewport(0, 0, screen_width, screen_height);
  glClearColor(0, 0, 0, 1);
  // Wipes the test triangles. The scissor has to be off and the masks on by now, or part of the
  // screen would keep them.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return draws;
}

// Needs a successful Init: with empty tables the fallback lookup throws. An unknown name is logged
// only the first time, since insert reports true just once, and Release does not forget it.
const Shader& ShaderLibrary::Find(const std::string& name) {
  auto it = shaders_.find(name);
  if (it != shaders_.end()) return it->second;
  if (unknown_logged_.insert(name).second)
    Log("render: no shader named '" + name + "', drawing it as " + kUnlitColor);
  return shaders_.at(kUnlitColor);
}

}  // namespace engine::render
