// Camera picture files: a PNG or JPEG opens as the camera's picture or is refused.
#include <cstdint>

#include "fuzz/CameraFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool png = size >= 4 && data[0] == 0x89 && data[1] == 'P';
  kiln::fuzz::ReadCameraFile(data, size, png ? ".png" : ".jpg");
  return 0;
}
