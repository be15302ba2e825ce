/*
 * Keeps one process-wide bridge pointer behind a getter and a setter, and turns bridge values into
 * text.
 */
#include "engine/host_bridge/HostBridge.h"

namespace engine::host {
namespace {
HostBridge* g_bridge = nullptr;
}

HostBridge* Bridge() { return g_bridge; }

void AttachBridge(HostBridge* bridge) { g_bridge = bridge; }

std::string Describe(const BridgeValue& v) {
  // Strings are quoted, so the text "null" differs from an empty value; an object of class Foo
  // with handle 7 reads Foo#7.
  struct {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(long long i) const { return std::to_string(i); }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(const HostObject& o) const {
      return o.className + "#" + std::to_string(o.handle);
    }
  } visit;
  return std::visit(visit, v);
}

}  // namespace engine::host
