/*
 * Keeps a drawn UI as an offscreen layer and puts it on the screen with as little blending as its
 * alpha allows. Build draws into target_ and starts a read of the pixels that does not hold up the
 * frame. Poll, called later, notices when the read is done and hands the pixels to Take, where
 * Classify sorts tiles into opaque and blended runs. Only then is built_ set, and Compose draws
 * those runs and skips clear tiles. Digest condenses a list of draw calls into one number.
 */
#include "engine/render/UiLayer.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "engine/render/Renderer.h"
#include "engine/render/ScreenBounds.h"
#include "engine/render/Vertex.h"

namespace engine::render {
namespace {

constexpr std::uint64_t kPrime = 0x9E3779B185EBCA87ULL;

std::uint64_t Step(std::uint64_t h, std::uint64_t word) {
  h ^= word + kPrime + (h << 6) + (h >> 2);
  return h * kPrime;
}

}  // namespace

UiLayer::~UiLayer() { Release(); }

void UiLayer::Release() {
  if (vbo_ != 0) glDeleteBuffers(1, &vbo_);
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
  vao_ = vbo_ = 0;
  EndRead();
  target_.reset();  // the renderer deletes its GL objects once it is gone
  built_ = false;
}

std::uint64_t UiLayer::Digest(const std::vector<FrameSignature::Call>& calls, std::size_t first) {
  std::uint64_t h = 0;
  for (std::size_t i = first; i < calls.size(); ++i) {
    const FrameSignature::Call& c = calls[i];
    h = Step(h, c.kind);
    h = Step(h, c.digest);
    // Both halves go through uint32 first, or a negative y would spread its sign over x: x = 1, y
    // = -1 packs to 0x00000001FFFFFFFF.
    h = Step(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.box.x)) << 32 |
                    static_cast<std::uint32_t>(c.box.y));
    h = Step(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.box.width)) << 32 |
                    static_cast<std::uint32_t>(c.box.height));
  }
  // The count is mixed in too; the min keeps it from wrapping when `first` lies past the end,
  // where it gives 0.
  return Step(h, calls.size() - std::min(first, calls.size()));
}

void UiLayer::Classify(const std::vector<std::uint8_t>& alpha, int width, int height,
                       std::vector<PixelRect>* opaque, std::vector<PixelRect>* blended,
                       PixelRect* see_through) {
  opaque->clear();
  blended->clear();
  *see_through = {};
  enum Kind { kClear, kPartly, kOpaque };
  for (int ty = 0; ty < height; ty += kTile) {
    const int th = std::min(kTile, height - ty);
    int run_start = 0;
    Kind run = kClear;
    // Ends the run at x_end. Clear runs enter neither list, so they are not drawn, yet they count
    // towards see_through with the partly covered ones, since what lies behind shows in both.
    auto close = [&](int x_end) {
      const PixelRect r{run_start, ty, x_end - run_start, th};
      if (r.width <= 0) return;
      if (run == kOpaque) opaque->push_back(r);
      if (run == kPartly) blended->push_back(r);
      if (run != kOpaque) *see_through = Empty(*see_through) ? r : Union(*see_through, r);
    };
    for (int tx = 0; tx < width; tx += kTile) {
      const int tw = std::min(kTile, width - tx);
      bool any = false, all = true;
      for (int y = ty; y < ty + th; ++y) {
        const std::uint8_t* row = &alpha[static_cast<std::size_t>(y) * width + tx];
        for (int x = 0; x < tw; ++x) {
          any |= row[x] != 0;
          all &= row[x] == 255;
        }
      }
      // `all` is tested first because an opaque tile sets `any` too; a tile with both 0 and 255 is
      // partly covered.
      const Kind kind = all ? kOpaque : (any ? kPartly : kClear);
      if (tx == 0) {
        run = kind;
      } else if (kind != run) {
        close(tx);
        run_start = tx;
        run = kind;
      }
    }
    // The last run has no change of kind to end it, and it stops at the true width even if the
    // last tile is cut.
    close(width);
  }
}

void UiLayer::Build(Renderer& renderer, std::uint64_t digest, int width, int height,
                    const std::vector<std::weak_ptr<const void>>& held,
                    const std::function<void(const RenderTargetRef&)>& draw) {
  held_ = held;
  if (!target_ || target_->width() != width || target_->height() != height)
    target_ = std::make_shared<RenderTarget>(width, height);
  int w = 0, h = 0;
  renderer.BindTarget(target_, w, h);
  // glClear respects the scissor box, so the test must be off for the whole layer to become
  // transparent.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  draw(target_);
  // `draw` may have left another target bound, and glReadPixels reads from the bound one.
  renderer.BindTarget(target_, w, h);
  EndRead();
  // The tile runs still describe the former picture, so Compose draws nothing until Take has
  // sorted the new one.
  built_ = false;
  pending_digest_ = digest;
  width_ = width;
  height_ = height;
  // Read into a pixel buffer: GL fills it once the layer is drawn, and the frame goes on.
  glGenBuffers(1, &read_buffer_);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, read_buffer_);
  glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(w) * h * 4, nullptr, GL_STREAM_READ);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // With a pack buffer bound, the null pointer means offset 0 in that buffer, and the call need
  // not wait for the pixels.
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  read_fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  pending_ = true;
  renderer.BindTarget(nullptr, w, h);
}

void UiLayer::EndRead() {
  if (read_fence_ != nullptr) glDeleteSync(static_cast<GLsync>(read_fence_));
  if (read_buffer_ != 0) glDeleteBuffers(1, &read_buffer_);
  read_fence_ = nullptr;
  read_buffer_ = 0;
  pending_ = false;
}

void UiLayer::Drop() {
  EndRead();
  built_ = false;
}

void UiLayer::Poll() {
  if (!pending_) return;
  // A timeout of 0 only asks for the state, so a read still under way costs no wait and is looked
  // at again on the next Poll.
  const GLenum state = glClientWaitSync(static_cast<GLsync>(read_fence_), 0, 0);
  if (state == GL_TIMEOUT_EXPIRED) return;
  if (state != GL_WAIT_FAILED) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, read_buffer_);
    const auto* rgba = static_cast<const std::uint8_t*>(glMapBufferRange(
        GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(width_) * height_ * 4, GL_MAP_READ_BIT));
    if (rgba != nullptr) Take(rgba, width_, height_);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  EndRead();
}

void UiLayer::Take(const std::uint8_t* rgba, int w, int h) {
  // Rows arrive bottom first from glReadPixels, so the rectangles of Classify count y upwards, as
  // DrawRuns needs for clip space.
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = rgba[i * 4 + 3];
  Classify(alpha, w, h, &opaque_, &blended_, &see_through_);
  built_ = true;
  digest_ = pending_digest_;
}

void UiLayer::DrawRuns(Renderer& renderer, const std::vector<PixelRect>& runs, bool blend) {
  if (runs.empty()) return;
  std::vector<Vertex> vertices;
  vertices.reserve(runs.size() * 6);
  // Pixels to clip space and to texture coordinates: in a layer 800 wide, x = 200 becomes 200 *
  // 0.0025 - 1 = -0.5, and u becomes 0.25.
  const float sx = 2.0f / static_cast<float>(width_), sy = 2.0f / static_cast<float>(height_);
  const float su = 1.0f / static_cast<float>(width_), sv = 1.0f / static_cast<float>(height_);
  for (const PixelRect& r : runs) {
    const float x0 = static_cast<float>(r.x), y0 = static_cast<float>(r.y);
    const float x1 = x0 + static_cast<float>(r.width), y1 = y0 + static_cast<float>(r.height);
    auto corner = [&](float x, float y) {
      return Vertex{{x * sx - 1, y * sy - 1, 0}, {x * su, y * sv}, {1, 1, 1, 1}};
    };
    const Vertex a = corner(x0, y0), b = corner(x1, y0), c = corner(x1, y1), d = corner(x0, y1);
    vertices.insert(vertices.end(), {a, b, c, a, c, d});
  }
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
               vertices.data(), GL_STREAM_DRAW);
  if (blend) {
    glEnable(GL_BLEND);
    // The layer's colours are premultiplied already.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    // Alpha is 255 throughout these runs, so writing over the background gives what blending
    // would.
    glDisable(GL_BLEND);
  }
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  renderer.CountDraw(static_cast<std::int64_t>(runs.size()) * 2);
}

void UiLayer::Compose(Renderer& renderer, const PixelRect& area) {
  if (!built_ || !target_ || Empty(area)) return;
  if (vao_ == 0) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    SetVertexLayout();
  }
  int w = 0, h = 0;
  renderer.BindTarget(nullptr, w, h);
  const unsigned texture = renderer.textures().Get(target_->texture());
  const Shader& shader = renderer.shaders().Find("Unlit/Texture");
  glViewport(0, 0, w, h);
  glEnable(GL_SCISSOR_TEST);
  glScissor(area.x, area.y, area.width, area.height);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glUseProgram(shader.program);
  glUniform1i(shader.texture_location, 0);
  const Mat4 identity = Mat4::Identity();
  glUniformMatrix4fv(shader.mvp_location, 1, GL_FALSE, identity.m);
  glUniform4f(shader.color_location, 1, 1, 1, 1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  // A sampler object on this unit would override the filters set below.
  glBindSampler(0, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindVertexArray(vao_);
  DrawRuns(renderer, opaque_, false);
  DrawRuns(renderer, blended_, true);
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace engine::render
