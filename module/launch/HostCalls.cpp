/*
 * Reaches the host's dispatcher through the bridge, making a new dispatcher object for each
 * action. Nothing is caught here; Guarded at the call site turns a BridgeError into a log line.
 */
#include "module/launch/HostCalls.h"

#include "module/common/BuildSettings.h"

namespace kiln::HostCalls {

std::string DispatcherClass() { return BuildSettings::Get("dispatcherActivityClass"); }
std::string QuitActivityMethod() { return BuildSettings::Get("quitActivityMethod"); }

void StartIntent(engine::host::HostBridge& bridge, const engine::host::BridgeValue& intent) {
  auto dispatcher = bridge.New(DispatcherClass(), {});
  bridge.CallInstance(dispatcher, "startIntent", {intent});
}

void QuitActivity(engine::host::HostBridge& bridge) {
  auto dispatcher = bridge.New(DispatcherClass(), {});
  bridge.CallInstance(dispatcher, QuitActivityMethod(), {});
}

}  // namespace kiln::HostCalls
