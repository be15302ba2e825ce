/*
 * Keeps one GL fence between calls: each FrameDone() sets a new one, then waits on and deletes the
 * last.
 */
#include "engine/render/FrameThrottle.h"

#include <epoxy/gl.h>

namespace engine::render {

FrameThrottle::~FrameThrottle() { Release(); }

void FrameThrottle::Release() {
  if (previous_ != nullptr) glDeleteSync(static_cast<GLsync>(previous_));
  previous_ = nullptr;
}

void FrameThrottle::FrameDone() {
  GLsync now = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (previous_ != nullptr) {
    auto before = static_cast<GLsync>(previous_);
    // The time-out is in nanoseconds, so 0.25 s becomes 250000000. Without the flush bit a fence
    // still unsent might never signal.
    glClientWaitSync(before, GL_SYNC_FLUSH_COMMANDS_BIT,
                     static_cast<GLuint64>(kTimeoutSeconds * 1e9));
    glDeleteSync(before);
  }
  previous_ = now;
}

}  // namespace engine::render
