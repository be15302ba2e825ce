#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Picture.h"

namespace engine::render {

// PNG bytes of the picture, top row first whatever the picture's row order. A picture
// without alpha is written as 24-bit RGB. Empty on failure.
std::vector<std::uint8_t> EncodePng(const Picture& picture);

// Writes through a temporary file and a rename, so a failed write leaves any earlier file
// intact. False with a log line on failure.
bool WritePng(const std::string& path, const Picture& picture);

struct DecodedImage {
  PictureRef picture;  // null on failure; rows top first
  std::string error;
};

// PNG, JPEG and the other formats the image loader reads, always to RGBA.
DecodedImage DecodeImage(std::span<const std::uint8_t> bytes);
inline DecodedImage DecodePng(std::span<const std::uint8_t> bytes) { return DecodeImage(bytes); }

// Reverses the row order in place and toggles `bottom_up`.
void FlipRows(Picture& picture);

// Block compression of a picture: DXT1 when it has no alpha, DXT5 when it has. Edges of
// pictures whose sides are not multiples of four repeat their last pixels.
struct DxtImage {
  int width = 0;
  int height = 0;
  bool alpha = false;
  std::vector<std::uint8_t> blocks;
};
DxtImage CompressDxt(const Picture& picture, bool high_quality);

}  // namespace engine::render
