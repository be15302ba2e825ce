#pragma once

// A world with every module type registered, a settings store of its own in a temporary
// folder, and a host bridge that records every call made to it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/host_bridge/HostBridge.h"
#include "engine/settings/SharedSettings.h"
#include "host/ModuleSetup.h"

namespace kiln::test {

// Each call as one line: "currentActivity", "new Class(args)", "static Class.method(args)",
// "Class#handle.method(args)". Handles count up from the activity's 1, so a line shows which
// returned object was passed on.
class RecordingBridge : public engine::host::HostBridge {
 public:
  std::vector<std::string> calls;
  // The static calls only, in order.
  std::vector<std::string> StaticCalls() const {
    std::vector<std::string> out;
    for (const auto& call : calls) {
      if (call.starts_with("static ")) out.push_back(call);
    }
    return out;
  }
  // Answers every static call with the error the host gives for a missing method.
  bool fail_static = false;

  engine::host::BridgeValue CallStatic(const std::string& class_name, const std::string& method,
                                       const engine::host::BridgeArgs& args) override {
    calls.push_back("static " + class_name + "." + method + "(" + Join(args) + ")");
    if (fail_static) throw engine::host::BridgeError("no static method " + method);
    return Make("Intent");
  }
  engine::host::HostObject New(const std::string& class_name,
                               const engine::host::BridgeArgs& args) override {
    calls.push_back("new " + class_name + "(" + Join(args) + ")");
    return Make(class_name);
  }
  engine::host::BridgeValue CallInstance(const engine::host::HostObject& target,
                                         const std::string& method,
                                         const engine::host::BridgeArgs& args) override {
    calls.push_back(engine::host::Describe(target) + "." + method + "(" + Join(args) + ")");
    return std::monostate{};
  }
  engine::host::HostObject CurrentActivity() override {
    calls.push_back("currentActivity");
    return activity_;
  }
  void OpenURL(const std::string& url) override { calls.push_back("openURL " + url); }

 private:
  static std::string Join(const engine::host::BridgeArgs& args) {
    std::string out;
    for (const auto& a : args) out += (out.empty() ? "" : ", ") + engine::host::Describe(a);
    return out;
  }
  engine::host::HostObject Make(const std::string& class_name) {
    return {class_name, next_handle_++};
  }
  long long next_handle_ = 2;
  engine::host::HostObject activity_{"Activity", 1};
};

class LaunchTest : public ::testing::Test {
 protected:
  LaunchTest() {
    engine::SetStderrLogging(false);
    kiln::host::RegisterAllTypes();
    char pattern[] = "/tmp/kiln_launch_XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    settings_path_ = (dir_ / "settings.sqlite").string();
    engine::UseSettingsFile(settings_path_);
  }
  ~LaunchTest() override {
    engine::host::AttachBridge(nullptr);
    engine::UseSettingsFile("");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    engine::SetStderrLogging(true);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(1.0 / 60);
  }

  engine::World world;
  std::filesystem::path dir_;
  std::string settings_path_;
};

}  // namespace kiln::test
