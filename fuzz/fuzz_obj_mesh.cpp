// OBJ models from bundles and resources: any text gives a valid mesh or an error.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/render/ObjLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const engine::render::ObjResult result =
      engine::render::ParseObj(std::string_view(reinterpret_cast<const char*>(data), size));
  if (result.mesh ? !result.mesh->Valid() : result.error.empty()) std::abort();
  return 0;
}
