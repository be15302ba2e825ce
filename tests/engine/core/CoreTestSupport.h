#pragma once

// Shared pieces of the engine core tests: a component that writes its hooks into a trace,
// a fixture with a fresh world, and a throw-away assets folder for scene tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine::test {

// Hook calls of every Probe, in the order they happened.
inline std::vector<std::string>& Trace() {
  static std::vector<std::string> trace;
  return trace;
}

// Records its lifecycle hooks as "label.Hook" (label defaults to the object's name).
// Per-frame hooks are only recorded when `frames` is set, to keep traces short.
class Probe : public Component {
 public:
  std::string label;
  bool frames = false;
  int updates = 0;
  int fixed_updates = 0;
  std::function<void()> on_update;

  void Awake() override { Record("Awake"); }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start"); }
  void Update() override {
    ++updates;
    if (frames) Record("Update");
    if (on_update) on_update();
  }
  void FixedUpdate() override {
    ++fixed_updates;
    if (frames) Record("FixedUpdate");
  }
  void OnDisable() override { Record("OnDisable"); }
  void OnDestroy() override { Record("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Record(paused ? "Pause(true)" : "Pause(false)"); }

  void Record(const std::string& hook) const {
    std::string who = label.empty() && gameObject() ? gameObject()->name : label;
    Trace().push_back(who + "." + hook);
  }

  static void Declare(Declaration<Probe>& d) {
    d.Field("label", &Probe::label).Field("frames", &Probe::frames);
  }
};

class CoreTest : public ::testing::Test {
 protected:
  CoreTest() {
    SetStderrLogging(false);
    TypeRegistry::Register<Probe>("Probe");
    Trace().clear();
  }
  ~CoreTest() override { Trace().clear(); }

  GameObject* MakeProbe(const std::string& name, Transform* parent = nullptr) {
    GameObject* go = world.CreateGameObject(name, parent);
    go->AddComponent<Probe>();
    return go;
  }

  // Steps `frames` frames of `dt` seconds.
  void Run(int frames, double dt = 1.0 / 60) {
    for (int i = 0; i < frames; ++i) world.Step(dt);
  }

  LogCapture log;
  World world;
};

// An assets folder of its own, made current while it lives.
class TempAssets {
 public:
  TempAssets() {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("kiln_core_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(root_ / "scenes");
    std::filesystem::create_directories(root_ / "resources" / "templates");
    Resources::SetAssetsRoot(root_);
  }
  ~TempAssets() {
    Resources::SetAssetsRoot({});
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;

  void Write(const std::string& relative, const nlohmann::json& doc) const {
    auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << doc.dump(2);
  }
  // A scene holding one root object per name, each with a Probe.
  void WriteScene(const std::string& file, const std::vector<std::string>& names) const {
    nlohmann::json objects = nlohmann::json::array();
    for (const auto& n : names) {
      objects.push_back({{"name", n}, {"components", {{{"type", "Probe"}}}}});
    }
    Write("scenes/" + file, {{"objects", objects}});
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace engine::test
