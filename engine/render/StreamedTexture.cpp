/*
 * Copies a picture's RGBA pixels into a GL texture through two unpack buffers used in turn,
 * created on the first Upload and kept until Release. Both methods need the GL context current
 * once buffers exist.
 */
#include "engine/render/StreamedTexture.h"

#include <epoxy/gl.h>

#include <cstring>

namespace engine::render {

StreamedTexture::~StreamedTexture() { Release(); }

void StreamedTexture::Release() {
  // The two names are made together, so the first stands for both; zeroed, they let a later Upload
  // make new ones.
  if (buffers_[0] != 0) glDeleteBuffers(2, buffers_);
  buffers_[0] = buffers_[1] = 0;
}

std::size_t StreamedTexture::Upload(unsigned texture, const Picture& p, bool allocate) {
  if (buffers_[0] == 0) glGenBuffers(2, buffers_);
  const std::size_t row = static_cast<std::size_t>(p.width) * 4;
  const std::size_t bytes = row * p.height;
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers_[next_]);
  next_ ^= 1;
  // Orphaned first: a buffer GL still reads from is left to it, the copy goes to new memory.
  glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
  auto* out = static_cast<std::uint8_t*>(
      glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
  if (out == nullptr) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return 0;
  }
  // Texture rows go bottom first.
  if (p.bottom_up) {
    std::memcpy(out, p.rgba.data(), bytes);
  } else {
    // With a height of 3, output row 0 takes picture row 2.
    for (int y = 0; y < p.height; ++y)
      std::memcpy(out + row * y, p.Pixel(0, p.height - 1 - y), row);
  }
  glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (allocate) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  }
  // With an unpack buffer bound, null means offset 0 into it, so it must be unmapped first.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Left bound, it would turn later uploads' client pointers into buffer offsets.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  return bytes;
}

}  // namespace engine::render
