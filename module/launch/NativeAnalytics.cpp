/*
 * Turns page views and custom events into intents for the host's analytics service. Each report
 * has the service class build an intent for the current activity through a static bridge call,
 * then hands it to HostCalls::StartIntent. While debug is set, or when there is no bridge, nothing
 * is sent. Bridge failures are logged by Guarded and go no further, so callers get no sign of
 * them.
 */
#include "module/launch/NativeAnalytics.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "module/common/BuildSettings.h"
#include "module/launch/HostCalls.h"

namespace kiln {

using engine::host::Bridge;
using engine::host::BridgeValue;

engine::Ref<NativeAnalytics> NativeAnalytics::instance_;

// Despite its name the field is used as a class name in the CallStatic and New calls below.
NativeAnalytics::NativeAnalytics()
    : AndroidNativeAnalyticsPackageName(BuildSettings::Get("analyticsServiceClass")) {}

// A later component leaves instance_ alone while the first is alive, but its object is kept across
// scene loads as well.
void NativeAnalytics::Awake() {
  if (!instance_) instance_ = this;
  engine::World::Current().DontDestroyOnLoad(gameObject());
}

// Gives an empty host object when there is no bridge; the reporting methods check the bridge
// before they call this.
engine::host::HostObject NativeAnalytics::GetCurrentActivity() {
  auto* bridge = Bridge();
  return bridge ? bridge->CurrentActivity() : engine::host::HostObject{};
}

void NativeAnalytics::ReportPageStart(const std::string& resourceMajor,
                                      const std::string& resourceMinor) {
  if (debug) return;
  engine::Log("[NativeAnalytics] Calling qxAnalyticsStartPageView : " +
              std::string(debug ? "True" : "False"));
  AnalyticsKey = PageStart(resourceMajor, resourceMinor);
}

// Returns an empty string whether or not an intent was started, so the result says nothing about
// success.
std::string NativeAnalytics::PageStart(const std::string& resourceMajor,
                                       const std::string& resourceMinor) {
  auto* bridge = Bridge();
  if (!bridge || debug) return "";
  HostCalls::Guarded("[NativeAnalytics] Page start", [&] {
    BridgeValue intent =
        bridge->CallStatic(AndroidNativeAnalyticsPackageName, "getIntentForStartPageView",
                           {GetCurrentActivity(), resourceMajor, resourceMinor});
    // Shares one guarded block with the call that builds the intent, so a failed build also skips
    // the start.
    HostCalls::StartIntent(*bridge, intent);
  });
  return "";
}

void NativeAnalytics::TrackCustomWithResource(const std::string& typeMajor,
                                              const std::string& typeMinor,
                                              const std::string& resourceMajor,
                                              const std::string& resourceMinor) {
  if (debug) return;
  engine::Log("[NativeAnalytics] Calling qxAnalyticsTrackCustomWithResource: " + typeMajor + ", " +
              typeMinor + ", " + resourceMajor + ", " + resourceMinor);
  auto* bridge = Bridge();
  if (!bridge) return;
  HostCalls::Guarded("[NativeAnalytics] Custom event", [&] {
    // The new object is not kept, as the intent comes from the static call. If construction raises
    // a BridgeError, the block ends here and no intent is built.
    bridge->New(AndroidNativeAnalyticsPackageName, {});
    engine::Log("[NativeAnalytics] Getting Intent");
    BridgeValue intent = bridge->CallStatic(
        AndroidNativeAnalyticsPackageName, "getIntentForTrackCustomWithResource",
        {GetCurrentActivity(), typeMajor, typeMinor, resourceMajor, resourceMinor});
    engine::Log("[NativeAnalytics] Staring Service");
    engine::Log("[NativeAnalytics] Staring Service");
    HostCalls::StartIntent(*bridge, intent);
  });
}

// The argument does not select a page: the intent is built from the activity alone, and
// AnalyticsKey is used just for the log line.
void NativeAnalytics::PageEnd(const std::string& /*key*/) {
  if (debug) return;
  engine::Log("[NativeAnalytics] Calling qxAnalyticaEndPageView: " + AnalyticsKey);
  auto* bridge = Bridge();
  if (!bridge) return;
  HostCalls::Guarded("[NativeAnalytics] Page end", [&] {
    bridge->New(AndroidNativeAnalyticsPackageName, {});
    engine::Log("[NativeAnalytics] Getting Intent");
    BridgeValue intent = bridge->CallStatic(AndroidNativeAnalyticsPackageName,
                                            "getIntentForEndPageView", {GetCurrentActivity()});
    engine::Log("[NativeAnalytics] Staring Service");
    HostCalls::StartIntent(*bridge, intent);
  });
}

}  // namespace kiln
