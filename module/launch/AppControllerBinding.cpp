#include "module/launch/AppControllerBinding.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/host_bridge/HostBridge.h"
#include "engine/net/UrlEncoding.h"
#include "module/common/BuildSettings.h"
#include "module/launch/HostCalls.h"
#include "module/launch/LaunchSettings.h"

namespace kiln {

// Empty until first use, then the build setting (static start-up must not read files).
std::string AppControllerBinding::AndroidNativeAnalyticsPackageName;

void AppControllerBinding::QuitKiln() { engine::World::Current().LoadScene(0); }

std::string AppControllerBinding::GameCenterLink() {
  // The id comes from the host's store; encoded, an '&' or '#' in it cannot add parameters
  // or a fragment to the link.
  return BuildSettings::Get("gameCenterLinkPrefix") +
         engine::net::EncodeQueryValue(
             LaunchSettings::GetString(LaunchSettings::kGameId, std::string()));
}

void AppControllerBinding::QuitToGameCenter() {
  engine::Log("QuitToGameCenter");
  std::string link = GameCenterLink();
  auto* bridge = engine::host::Bridge();
  if (!bridge) {
    // Without a host there is nobody to open the link; leaving the module is all we can do.
    engine::Log("No host to open " + link + "; quitting");
    engine::World::Current().Quit();
    return;
  }
  if (AndroidNativeAnalyticsPackageName.empty()) {
    AndroidNativeAnalyticsPackageName = BuildSettings::Get("analyticsServiceClass");
  }
  HostCalls::Guarded("QuitToGameCenter", [&] {
    auto intent = bridge->CallStatic(AndroidNativeAnalyticsPackageName, "openQXurl",
                                     {bridge->CurrentActivity(), link});
    HostCalls::StartIntent(*bridge, intent);
  });
  HostCalls::Guarded("QuitToGameCenter", [&] { HostCalls::QuitActivity(*bridge); });
}

void AppControllerBinding::MoveTaskToBack() {
  auto* bridge = engine::host::Bridge();
  if (!bridge) return;
  HostCalls::Guarded("MoveTaskToBack", [&] {
    bridge->CallInstance(bridge->CurrentActivity(), "moveTaskToBack", {true});
  });
}

}  // namespace kiln
