// Downloaded pictures: PNG and JPEG bodies decode or fail, within the pixel limit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/net/PictureDecoder.h"

// Decodes the bytes and aborts if a returned picture breaks the size rules; no picture at all is
// accepted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::size_t kMaxPixels = 4096 * 4096;
  std::string error;
  auto picture = engine::net::DecodePicture(
      std::string_view(reinterpret_cast<const char*>(data), size), kMaxPixels, &error);
  // Four bytes per pixel: 2 by 3 needs 24. Casting before multiplying avoids int overflow.
  if (picture && (picture->rgba.size() != static_cast<size_t>(picture->width) *
                                              static_cast<size_t>(picture->height) * 4 ||
                  static_cast<size_t>(picture->width) * picture->height > kMaxPixels)) {
    std::abort();
  }
  return 0;
}
