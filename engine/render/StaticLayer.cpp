#include "engine/render/StaticLayer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/render/ScreenBounds.h"

namespace engine::render {

namespace {

bool SameMatrix(const Mat4& a, const Mat4& b) {
  return std::equal(std::begin(a.m), std::end(a.m), std::begin(b.m));
}

}  // namespace

bool StaticLayer::Key::operator==(const Key& o) const {
  auto same = [](const auto& a, const auto& b) { return !a.owner_before(b) && !b.owner_before(a); };
  return shader == o.shader && texture == o.texture && vao == o.vao && same(picture, o.picture) &&
         same(mesh, o.mesh) && picture_revision == o.picture_revision &&
         mesh_revision == o.mesh_revision && index_count == o.index_count && color == o.color &&
         SameMatrix(mvp, o.mvp);
}

bool StaticLayer::Signature::operator==(const Signature& o) const {
  return view.x == o.view.x && view.y == o.view.y && view.width == o.view.width &&
         view.height == o.view.height && clear == o.clear && items == o.items;
}

StaticLayer::Use StaticLayer::Decide(const PixelRect& view, const Color& clear,
                                     const std::vector<DrawItem>& items, std::size_t count) {
  now_.view = view;
  now_.clear = clear;
  now_.items.clear();
  if (view.width <= 0 || view.height <= 0) return Use::kNone;
  now_.items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const DrawItem& item = items[i];
    now_.items.push_back({item.shader, item.texture, item.vao, item.picture, item.mesh,
                          item.picture_revision, item.mesh_revision, item.index_count, item.color,
                          item.mvp});
  }
  if (built_ && drawn_ == now_) return Use::kReuse;
  // While the camera or a static item changes from frame to frame, the items are drawn
  // straight into the view; the layer is made once they have held still for a frame.
  if (!(last_ == now_)) {
    last_ = now_;
    built_ = false;
    return Use::kDrawStraight;
  }
  return Use::kBuild;
}

bool StaticLayer::BeginBuild(const Color& c) {
  const int w = now_.view.width, h = now_.view.height;
  if (fbo_ == 0 || width_ != w || height_ != h) {
    Delete();
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    // The screen's and render targets' depth format, so the depth copies across.
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    width_ = w;
    height_ = h;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      LogError("render: the static layer " + std::to_string(w) + "x" + std::to_string(h) +
               " is incomplete; drawing without it");
      Delete();
      return false;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, w, h);
  glScissor(0, 0, w, h);
  glClearColor(c.r, c.g, c.b, c.a);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return true;
}

void StaticLayer::FinishBuild() {
  drawn_ = std::move(now_);
  now_.view = drawn_.view;
  built_ = true;
}

void StaticLayer::Blit(const PixelRect& part, const std::vector<PixelRect>* depth) const {
  // Same formats, same size and no scissor: a copy of the bytes, so depth comes back exactly
  // as it was drawn (a converting copy may round it, and surfaces that touch would meet
  // differently).
  const PixelRect& view = now_.view;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glDisable(GL_SCISSOR_TEST);
  auto copy = [&](const PixelRect& r, GLbitfield what) {
    if (r.width <= 0 || r.height <= 0) return;
    const int x0 = r.x - view.x, y0 = r.y - view.y;
    glBlitFramebuffer(x0, y0, x0 + r.width, y0 + r.height, r.x, r.y, r.x + r.width, r.y + r.height,
                      what, GL_NEAREST);
  };
  constexpr GLbitfield kDepth = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  // One copy where the depth asked for covers the part (a frame drawn in part around what
  // moves): each copy has a cost of its own besides its pixels.
  const bool covered = !depth || std::any_of(depth->begin(), depth->end(), [&](const PixelRect& r) {
    const PixelRect in = Intersect(r, part);
    return in.x == part.x && in.y == part.y && in.width == part.width && in.height == part.height;
  });
  if (covered) {
    copy(part, GL_COLOR_BUFFER_BIT | kDepth);
  } else {
    copy(part, GL_COLOR_BUFFER_BIT);
    for (const PixelRect& r : *depth) copy(Intersect(r, part), kDepth);
  }
  glEnable(GL_SCISSOR_TEST);
}

void StaticLayer::Delete() {
  if (fbo_ != 0) glDeleteFramebuffers(1, &fbo_);
  if (color_ != 0) glDeleteRenderbuffers(1, &color_);
  if (depth_ != 0) glDeleteRenderbuffers(1, &depth_);
  fbo_ = color_ = depth_ = 0;
  width_ = height_ = 0;
  built_ = false;
  drawn_ = {};
  last_ = {};
}

}  // namespace engine::render
