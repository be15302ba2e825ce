#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/host_bridge/HostBridge.h"

namespace kiln {

// Forwards the tracker's page views and custom events to the host's analytics service.
// Kept across scene loads; the first one created is the Instance while it lives.
class NativeAnalytics : public engine::Component {
 public:
  NativeAnalytics();

  bool debug = false;
  std::string AnalyticsKey;
  std::string AndroidNativeAnalyticsPackageName;

  static NativeAnalytics* Instance() { return instance_.get(); }

  void Awake() override;

  void ReportPageStart(const std::string& resourceMajor, const std::string& resourceMinor);
  std::string PageStart(const std::string& resourceMajor, const std::string& resourceMinor);
  void TrackCustomWithResource(const std::string& typeMajor, const std::string& typeMinor,
                               const std::string& resourceMajor, const std::string& resourceMinor);
  void PageEnd(const std::string& key);
  engine::host::HostObject GetCurrentActivity();

  static void Declare(engine::Declaration<NativeAnalytics>& d) {
    d.Field("debug", &NativeAnalytics::debug)
        .Field("AnalyticsKey", &NativeAnalytics::AnalyticsKey)
        .Field("AndroidNativeAnalyticsPackageName",
               &NativeAnalytics::AndroidNativeAnalyticsPackageName);
  }

 private:
  static engine::Ref<NativeAnalytics> instance_;
};

}  // namespace kiln
