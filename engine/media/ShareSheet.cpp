/*
 * Hands a picture to the host app's share sheet: Share encodes it as PNG and calls a static method
 * of the class set through SetHostClass, which should be set first.
 */
#include "engine/media/ShareSheet.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/host_bridge/HostBridge.h"
#include "engine/render/ImageCodec.h"

namespace engine::media {

namespace {
// A static inside a function is made on first use, so it is ready even for calls during program
// start.
std::string& ClassName() {
  static std::string name;
  return name;
}
}  // namespace

void ShareSheet::SetHostClass(const std::string& class_name) { ClassName() = class_name; }
const std::string& ShareSheet::HostClass() { return ClassName(); }

bool ShareSheet::Share(const Picture& picture, const std::string& subject,
                       const std::string& message, const std::string& target_app) {
  host::HostBridge* bridge = host::Bridge();
  if (!bridge) {
    Log("Share: no host app, so there is no share sheet");
    return false;
  }
  if (picture.empty()) {
    Log("Share: there is no picture to share");
    return false;
  }
  std::vector<std::uint8_t> png = render::EncodePng(picture);
  if (png.empty()) {
    Log("Share: the picture could not be encoded");
    return false;
  }
  try {
    // The PNG travels as a std::string built from a range, which keeps its zero bytes.
    bridge->CallStatic(HostClass(), kMethod,
                       {std::string(png.begin(), png.end()), subject, message, target_app});
  } catch (const host::BridgeError& e) {
    Log(std::string("Share: the host refused the picture: ") + e.what());
    return false;
  }
  return true;
}

}  // namespace engine::media
