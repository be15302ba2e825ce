#pragma once

#include <string>

#include "engine/host_bridge/HostBridge.h"

namespace kiln::HostCalls {

// The host's dispatcher activity class and its quit-activity method, from the build settings.
std::string DispatcherClass();
std::string QuitActivityMethod();

// `startIntent(intent)` on a new dispatcher.
void StartIntent(engine::host::HostBridge& bridge, const engine::host::BridgeValue& intent);
// The quit-activity method on a new dispatcher.
void QuitActivity(engine::host::HostBridge& bridge);

// Runs one host call; a failure the bridge reports is logged with `what` and swallowed, as
// no result of the host is examined.
template <class F>
void Guarded(const char* what, F&& f);

}  // namespace kiln::HostCalls

#include "engine/core/Log.h"

namespace kiln::HostCalls {
template <class F>
void Guarded(const char* what, F&& f) {
  try {
    f();
  } catch (const engine::host::BridgeError& e) {
    engine::Log(std::string(what) + ": the host call failed: " + e.what());
  }
}
}  // namespace kiln::HostCalls
