// The game id file from the resource store.
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "engine/core/Log.h"
#include "module/tracker/feeds/GameIdFile.h"

// Hands the raw bytes to the reader and ignores its result; a runtime_error counts as a refusal,
// any other exception ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::SetStderrLogging(false), true);
  (void)quiet;
  try {
    feeds::GameIdFile::Read(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const std::runtime_error&) {
  }
  return 0;
}
