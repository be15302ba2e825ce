// Camera video files: any bytes open as a video that plays, or are refused.
#include <cstdint>

#include "fuzz/CameraFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiln::fuzz::ReadCameraFile(data, size, ".avi");
  return 0;
}
