#pragma once

// A headless world drawn off-screen at a phone's size, with the module's types, the gallery
// and the data folder in a temporary folder, stepped on the virtual clock.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/Screen.h"
#include "engine/audio/AudioClock.h"
#include "engine/audio/Mixer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/media/GallerySaver.h"
#include "engine/media/Microphone.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/SceneCamera.h"
#include "engine/settings/SharedSettings.h"
#include "host/ModuleSetup.h"
#include "tests/engine/media/MediaTestSupport.h"

namespace kiln::test {

class CaptureTest : public ::testing::Test {
 protected:
  void Open(int width, int height) {
    // Off-screen drawing, and a sound device that every machine has.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::SetStderrLogging(std::getenv("KILN_TEST_LOG") != nullptr);
    kiln::host::RegisterAllTypes();
    engine::media::GallerySaver::SetFolder(dir_.path / "Pictures" / "Kiln");
    // The recorder's working copies too: not the user's cache, which other runs share.
    setenv("XDG_CACHE_HOME", (dir_.path / "cache").c_str(), 1);
    engine::app::Application::SetPersistentDataPath((dir_.path / "data").string());
    // The launch scene reads the scene id from the store: an empty one of the test's own,
    // not whatever a run of kiln left in the user's.
    engine::UseSettingsFile((dir_.path / "settings.sqlite").string());
    const auto options = engine::render::DisplayOptions::Offscreen(width, height);
    ASSERT_TRUE(frame_.Open(options));
    world.onRender.Add([this] { frame_.Render(world); });
    // Sound and recordings follow the virtual clock, as in a headless run of kiln.
    engine::audio::AudioClock::FollowRun(true);
    engine::audio::AudioClock::PublishRunTime(world.time().time);
    engine::audio::Mixer::Shutdown();  // made again on that clock
    world.onFrameStart.Add(
        [this] { engine::audio::AudioClock::PublishRunTime(world.time().time); });
    camera = world.CreateGameObject("Main Camera")->AddComponent<engine::render::SceneCamera>();
    camera->gameObject()->tag = "MainCamera";
  }
  void TearDown() override {
    engine::media::Microphone::End("");
    engine::audio::Mixer::Shutdown();  // the microphone's source opened the process mixer
    engine::audio::AudioClock::FollowRun(false);
    engine::media::GallerySaver::SetFolder({});
    engine::app::Application::SetPersistentDataPath("");
    engine::UseSettingsFile("");
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      world.Step(1.0 / 60);
      frame_.Present();
    }
  }
  // Steps until `done` holds or `frames` frames have passed; each frame also gives the
  // worker threads (gallery, encoder) a millisecond of wall time.
  template <typename F>
  bool StepUntil(F done, int frames) {
    for (int i = 0; i < frames && !done(); ++i) {
      Step();
      usleep(1000);
    }
    return done();
  }
  std::vector<std::filesystem::path> Gallery(const std::string& ext) const {
    std::vector<std::filesystem::path> out;
    const auto folder = dir_.path / "Pictures" / "Kiln";
    if (!std::filesystem::exists(folder)) return out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      if (e.path().extension() == ext) out.push_back(e.path());
    }
    return out;
  }

  TempFolder dir_;
  engine::render::FrameRenderer frame_;
  engine::World world;
  engine::render::SceneCamera* camera = nullptr;
};

}  // namespace kiln::test
