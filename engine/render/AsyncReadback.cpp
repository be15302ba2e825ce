/*
 * Copies framebuffer pixels to the CPU through a small ring of pixel-buffer objects, so that
 * queuing a copy does not stall on the GPU. Start claims an idle slot, scales the picture if
 * needed, queues the read and sets a fence behind it. Poll goes through the busy slots in queue
 * order, maps each buffer whose fence has passed, lends it to the sink and frees the slot. A slot
 * keeps its buffer between frames, until Release.
 */
#include "engine/render/AsyncReadback.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace engine::render {

// An object that never queued a read makes no GL calls here, as Release skips names that are zero.
AsyncReadback::~AsyncReadback() { Release(); }

void AsyncReadback::Release() {
  for (Slot& s : slots_) {
    if (s.fence) glDeleteSync(static_cast<GLsync>(s.fence));
    if (s.pbo) glDeleteBuffers(1, &s.pbo);
    // Clearing the stored size as well makes the next Start allocate storage for its new buffer.
    s = Slot{};
  }
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteRenderbuffers(1, &color_);
  fbo_ = color_ = 0;
  fbo_width_ = fbo_height_ = 0;
  in_flight_ = 0;
}

bool AsyncReadback::EnsureTarget(int w, int h) {
  if (fbo_ && fbo_width_ == w && fbo_height_ == h) return true;
  if (!fbo_) glGenFramebuffers(1, &fbo_);
  if (!color_) glGenRenderbuffers(1, &color_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  fbo_width_ = w;
  fbo_height_ = h;
  return ok;
}

bool AsyncReadback::Start(unsigned source, int sw, int sh, int w, int h, double time) {
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
  auto free_slot =
      std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.busy; });
  if (free_slot == slots_.end()) return false;
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  // A frame of the encoder's size is read where it is; another size is scaled on the GPU
  // first, which keeps the copy small.
  const bool scale = w != sw || h != sh;
  bool ok = !scale || EnsureTarget(w, h);
  if (ok) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    if (scale) {
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
      glBlitFramebuffer(0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    }
    Slot& s = *free_slot;
    if (!s.pbo) glGenBuffers(1, &s.pbo);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, s.pbo);
    // Widened before multiplying, so the product is not computed in int.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(w) * h * 4;
    if (s.width != w || s.height != h)
      glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    // Rows must be tightly packed for the sink: at width 3 a row is 12 bytes, which an alignment
    // of 8 would pad to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pack buffer bound, the null pointer means offset 0 in that buffer.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    s.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    s.width = w;
    s.height = h;
    s.time = time;
    s.busy = true;
    s.order = next_order_++;
    ++in_flight_;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  return ok;
}

void AsyncReadback::Poll(const Sink& sink, bool wait) {
  for (;;) {
    Slot* oldest = nullptr;
    for (Slot& s : slots_) {
      if (s.busy && (!oldest || s.order < oldest->order)) oldest = &s;
    }
    if (!oldest) return;
    // The flush bit sends the fence to the GPU; without it, polling with a zero time-out might
    // never see it pass. The waiting form allows one second (in nanoseconds) for each frame.
    GLenum state = glClientWaitSync(static_cast<GLsync>(oldest->fence), GL_SYNC_FLUSH_COMMANDS_BIT,
                                    wait ? GLuint64{1'000'000'000} : GLuint64{0});
    if (state == GL_TIMEOUT_EXPIRED) return;  // later frames finish after this one anyway
    glDeleteSync(static_cast<GLsync>(oldest->fence));
    oldest->fence = nullptr;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, oldest->pbo);
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(oldest->width) * oldest->height * 4;
    const void* data = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT);
    // The pixels are valid only during the call, since the buffer is unmapped right after. If
    // mapping fails, the frame is dropped but its slot is still freed.
    if (data && sink) {
      sink(static_cast<const std::uint8_t*>(data), oldest->width, oldest->height, oldest->time);
    }
    if (data) glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    oldest->busy = false;
    --in_flight_;
  }
}

}  // namespace engine::render
