#include "services/kiln-feed/CacheHeaders.h"

namespace kilnfeed {

std::string CacheHeaders::For(const std::string& path, const std::string& type) {
  if (type == "image/png") return "public, max-age=" + std::to_string(kPictureSeconds);
  // max-age=0 keeps each client asking (with its validators); s-maxage is for shared caches.
  const int shared = path.rfind("V2/Game/", 0) == 0 ? kDocumentSeconds : kStoreFileSeconds;
  return "public, max-age=0, s-maxage=" + std::to_string(shared);
}

}  // namespace kilnfeed
