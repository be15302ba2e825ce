#pragma once

// Turns a downloaded PNG or JPEG body into an RGBA8 picture with rows from the top.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/Picture.h"

namespace engine::net {

// Null with `error` set when the body is neither PNG nor JPEG, is damaged, or announces
// more than `max_pixels` pixels (refused from its header, before any pixel is decoded).
// Thread-safe: the network thread's decoder calls it.
PictureRef DecodePicture(std::string_view body, std::size_t max_pixels, std::string* error);

// The size a PNG or JPEG body's header announces, read without decoding any pixel; false
// when the body is neither, its header cannot be read, or it is a JPEG whose tables the
// decoder could not take.
// `why`, when given, says which.
bool PictureSize(std::string_view body, int* width, int* height, std::string* why = nullptr);

}  // namespace engine::net
