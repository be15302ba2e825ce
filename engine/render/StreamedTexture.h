#pragma once

#include <cstddef>

#include "engine/core/Picture.h"

namespace engine::render {

// Refills a texture with a picture whose pixels are replaced whole many times a second
// (the camera). The texture's storage is made once for its size and then only refilled
// (no new texture, no re-specified storage), and the pixels reach it through a pair of
// pixel buffers used in turn: the copy into a fresh buffer never waits for the texture,
// and the transfer from it is GL's to schedule. Needs the GL context for its whole life.
class StreamedTexture {
 public:
  StreamedTexture() = default;
  ~StreamedTexture();
  StreamedTexture(const StreamedTexture&) = delete;
  StreamedTexture& operator=(const StreamedTexture&) = delete;

  // Fills `texture` with the picture's pixels; `allocate`: the texture has no storage of
  // this size yet. Returns the bytes handed over.
  std::size_t Upload(unsigned texture, const Picture& picture, bool allocate);
  void Release();

 private:
  unsigned buffers_[2] = {0, 0};
  int next_ = 0;
};

}  // namespace engine::render
