#pragma once

// Calls into the host app's classes: static calls, construction, instance calls, the
// current host activity, and opening a link in the browser. On the phone an adapter
// forwards these to the host's runtime; the desktop host answers them in-process. With no
// bridge attached the module is off the platform and makes no host calls at all.

#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace engine::host {

// An object that lives on the host's side; the module only passes it back.
struct HostObject {
  std::string className;
  long long handle = 0;
  bool operator==(const HostObject&) const = default;
};

using BridgeValue = std::variant<std::monostate, bool, long long, std::string, HostObject>;
using BridgeArgs = std::vector<BridgeValue>;

// What the host answers when it lacks a class or a method, or a call fails on its side.
class BridgeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HostBridge {
 public:
  virtual ~HostBridge() = default;
  virtual BridgeValue CallStatic(const std::string& class_name, const std::string& method,
                                 const BridgeArgs& args) = 0;
  virtual HostObject New(const std::string& class_name, const BridgeArgs& args) = 0;
  virtual BridgeValue CallInstance(const HostObject& target, const std::string& method,
                                   const BridgeArgs& args) = 0;
  virtual HostObject CurrentActivity() = 0;
  virtual void OpenURL(const std::string& url) = 0;
};

// The attached bridge, or nullptr when the module runs with no host.
HostBridge* Bridge();
// Attaches (or, with nullptr, detaches) the bridge; the caller keeps it alive meanwhile.
void AttachBridge(HostBridge* bridge);
// "The platform is Android": a host bridge is attached.
inline bool IsHostPlatform() { return Bridge() != nullptr; }

// A short text of a value, for logs.
std::string Describe(const BridgeValue& v);

}  // namespace engine::host
