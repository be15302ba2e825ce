#include "engine/net/PictureDecoder.h"

#include <stb_image.h>

#include <climits>
#include <cstdint>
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

// A PNG's chunks up to its end chunk, each within the body: the decoder makes room for a
// chunk's announced length before it finds the bytes missing, so a few bytes announcing a
// chunk of gigabytes would cost as much memory.
bool PngChunksFit(std::string_view body, std::string* why) {
  std::size_t at = 8;
  while (at + 8 <= body.size()) {
    std::uint64_t length = 0;
    for (std::size_t i = at; i < at + 4; ++i)
      length = length << 8 | static_cast<unsigned char>(body[i]);
    const std::string_view type = body.substr(at + 4, 4);
    if (length + 12 > body.size() - at) {
      *why = "a PNG chunk announces " + std::to_string(length) + " bytes, more than the " +
             std::to_string(body.size() - at) + " left";
      return false;
    }
    if (type == "IEND") break;
    at += 12 + static_cast<std::size_t>(length);
  }
  return true;
}

}  // namespace

bool PictureSize(std::string_view body, int* width, int* height, std::string* why) {
  std::string reason = "neither PNG nor JPEG";
  // Reading a JPEG's header builds the Huffman tables that come before its frame.
  if (PngOrJpeg(body) && body.size() <= static_cast<std::size_t>(INT_MAX) &&
      JpegTablesFit(body, &reason)) {
    int channels = 0;
    if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(body.data()),
                              static_cast<int>(body.size()), width, height, &channels)) {
      return true;
    }
    reason = std::string("its header cannot be read: ") + stbi_failure_reason();
  }
  if (why) *why = reason;
  return false;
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
  if (std::string reason;
      !JpegTablesFit(body, &reason) || (body.starts_with('\x89') && !PngChunksFit(body, &reason))) {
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
