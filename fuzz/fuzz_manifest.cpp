// The bundle manifest's JSON: it parses into bundle names with version hashes or fails.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/bundles/BundleManifest.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::SetStderrLogging(false), true);
  (void)quiet;
  std::string error;
  auto manifest = engine::bundles::BundleManifest::Parse(
      std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!manifest) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  for (const std::string& name : manifest->GetAllAssetBundles()) {
    manifest->GetAssetBundleHash(name).ToString();
  }
  return 0;
}
