// Downloaded bundles: any bytes open as a zip or fail; every entry of one that opens reads
// as bytes, text, picture or model, or fails, within the entry and pixel limits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleLimits.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::SetStderrLogging(false), true);
  (void)quiet;
  using engine::bundles::AssetBundle;
  std::string error;
  auto bundle = AssetBundle::FromBytes(std::string(reinterpret_cast<const char*>(data), size),
                                       "fuzzbundle", &error);
  if (!bundle) return 0;
  // A bundle of many entries is read in part: the first ones show every path.
  int read = 0;
  for (const std::string& name : bundle->GetAllAssetNames()) {
    if (!AssetBundle::IsSafeName(name)) std::abort();  // refused names never show
    if (++read > 16) break;
    const auto bytes = bundle->LoadBytes(name);
    if (bytes && bytes->size() > engine::bundles::BundleLimits::kMaxEntryBytes) std::abort();
    bundle->LoadText(name);
    const std::string stem_ext =
        name.substr(name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'));
    if (stem_ext == ".png" || stem_ext == ".jpg") {
      if (auto picture = bundle->LoadTexture(name)) {
        if (picture->rgba.size() !=
            static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height) * 4) {
          std::abort();
        }
      }
    } else if (stem_ext == ".obj") {
      if (auto mesh = bundle->LoadMesh(name); mesh && !mesh->Valid()) std::abort();
    }
  }
  engine::bundles::BundleManifest::FromBundle(*bundle, &error);
  return 0;
}
