#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/host_bridge/HostBridge.h"

namespace kiln::host {

// The host's side of the bridge on a desktop: it answers the calls the phone's host app
// would, and reports every intent it is asked to start as one JSON object. Opening the
// game centre and finishing the module's activity end the run, as on the phone.
class DesktopBridge : public engine::host::HostBridge {
 public:
  using Emit = std::function<void(const nlohmann::json&)>;

  // The class and method names the host answers to: the build settings of this build.
  DesktopBridge(std::string analytics_class, std::string dispatcher_class, std::string quit_method,
                Emit emit);

  engine::host::BridgeValue CallStatic(const std::string& class_name, const std::string& method,
                                       const engine::host::BridgeArgs& args) override;
  engine::host::HostObject New(const std::string& class_name,
                               const engine::host::BridgeArgs& args) override;
  engine::host::BridgeValue CallInstance(const engine::host::HostObject& target,
                                         const std::string& method,
                                         const engine::host::BridgeArgs& args) override;
  engine::host::HostObject CurrentActivity() override;
  void OpenURL(const std::string& url) override;

  // The share sheet: pictures the module shares go into `outbox` as PNG files, each
  // reported as a "share" intent.
  void SetShareSheet(std::string class_name, std::string outbox);

  // What sending the host's task to the background does here besides its event line (the
  // runner minimises the window, as a phone shows its home screen; the module pauses).
  void SetTaskToBack(std::function<void()> to_back) { to_back_ = std::move(to_back); }

  // The back key went past the module (see BackStack): the host closes the module's
  // activity, as the phone's back stack would.
  void LeaveByBack();

  // Set once the module asked the host to take over (game centre, quit activity), or the
  // user left it with the back key.
  bool endRequested() const { return end_requested_; }
  const std::string& endReason() const { return end_reason_; }

 private:
  engine::host::HostObject MakeObject(const std::string& class_name);
  engine::host::HostObject MakeIntent(nlohmann::json payload);
  void Emitted(nlohmann::json line);

  std::string analytics_class_;
  std::string dispatcher_class_;
  std::string quit_method_;
  std::string share_class_;
  std::string outbox_;
  Emit emit_;
  long long next_handle_ = 1;
  std::map<long long, nlohmann::json> intents_;
  engine::host::HostObject activity_;
  std::function<void()> to_back_;
  bool end_requested_ = false;
  std::string end_reason_;
};

}  // namespace kiln::host
