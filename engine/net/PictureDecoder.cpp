#include "engine/net/PictureDecoder.h"

#include <stb_image.h>

#include <climits>
#include <cstring>

#include "engine/core/JpegCheck.h"

namespace engine::net {
namespace {

// The decoder reads more kinds than these two; nothing else is a picture of ours.
bool PngOrJpeg(std::string_view body) {
  static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
  static constexpr std::string_view kJpeg("\xff\xd8\xff", 3);
  return body.starts_with(kPng) || body.starts_with(kJpeg);
}

}  // namespace

bool PictureSize(std::string_view body, int* width, int* height) {
  if (!PngOrJpeg(body) || body.size() > static_cast<std::size_t>(INT_MAX)) return false;
  int channels = 0;
  return stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(body.data()),
                               static_cast<int>(body.size()), width, height, &channels) != 0;
}

PictureRef DecodePicture(std::string_view body, std::size_t max_pixels, std::string* error) {
  if (body.empty() || body.size() > static_cast<std::size_t>(INT_MAX)) {
    *error =
        "picture could not be decoded: " + std::string(body.empty() ? "empty body" : "too large");
    return nullptr;
  }
  if (!PngOrJpeg(body)) {
    *error = "picture could not be decoded: neither PNG nor JPEG";
    return nullptr;
  }
  if (std::string reason; !JpegTablesFit(body, &reason)) {
    *error = "picture could not be decoded: " + reason;
    return nullptr;
  }
  const auto* bytes = reinterpret_cast<const stbi_uc*>(body.data());
  const int length = static_cast<int>(body.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
    *error = std::string("picture could not be decoded: ") + stbi_failure_reason();
    return nullptr;
  }
  if (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > max_pixels) {
    *error = "picture could not be decoded: " + std::to_string(width) + "x" +
             std::to_string(height) + " is more than " + std::to_string(max_pixels) + " pixels";
    return nullptr;
  }
  // The flip switch is per thread here, so another part of the engine flipping its own
  // loads cannot turn these pictures upside down.
  stbi_set_flip_vertically_on_load_thread(0);
  stbi_uc* pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
  if (!pixels) {
    *error = std::string("picture could not be decoded: ") + stbi_failure_reason();
    return nullptr;
  }
  auto picture = std::make_shared<Picture>(width, height);
  std::memcpy(picture->rgba.data(), pixels, picture->rgba.size());
  stbi_image_free(pixels);
  picture->alpha = channels == 2 || channels == 4;
  picture->revision = 1;
  return picture;
}

}  // namespace engine::net
