// Layout files: any bytes either load or fail with a LayoutError, and leave nothing behind.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Layout.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    engine::SetStderrLogging(false);
    engine::ui::RegisterUiTypes();
    return true;
  }();
  (void)ready;
  auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded()) return 0;
  engine::World world;
  try {
    engine::Layout::Load(doc, "fuzz.json");
  } catch (const engine::LayoutError&) {
    if (!world.roots().empty()) std::abort();  // a failed layout must leave nothing
  }
  world.Step(1.0 / 60);
  return 0;
}
