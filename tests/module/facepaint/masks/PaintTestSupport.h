#pragma once

// The real face-paint scene opened in a world of its own, with a loader that holds a
// bundle made in the test, a settings store in a temporary folder and a camera that cannot
// be opened.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleWriter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/face/FaceTracker.h"
#include "engine/host_bridge/HostBridge.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/MeshRenderer.h"
#include "engine/settings/SharedSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/facepaint/GameManager.h"
#include "module/facepaint/LoadAssetBundle.h"
#include "tests/support/Eventually.h"

namespace kiln::test {

using Files = std::map<std::string, std::string>;

// PNG bytes of a small picture in one colour.
inline std::string Png(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  engine::Picture p(4, 4);
  for (int i = 0; i < 16; ++i) {
    p.rgba[i * 4] = r;
    p.rgba[i * 4 + 1] = g;
    p.rgba[i * 4 + 2] = b;
    p.rgba[i * 4 + 3] = 255;
  }
  auto bytes = engine::render::EncodePng(p);
  return std::string(bytes.begin(), bytes.end());
}

inline std::shared_ptr<engine::bundles::AssetBundle> MakeBundle(const Files& files) {
  engine::bundles::BundleWriter writer;
  std::string error;
  for (const auto& [name, bytes] : files) EXPECT_TRUE(writer.Add(name, bytes, &error)) << error;
  auto zip = writer.Write(&error);
  EXPECT_TRUE(zip) << error;
  auto bundle = engine::bundles::AssetBundle::FromBytes(zip ? *zip : "", "facepaintbundle", &error);
  EXPECT_TRUE(bundle) << error;
  return bundle;
}

// Every screen artwork file a team bundle brings, the corners included.
inline const std::vector<std::string>& ArtworkFiles() {
  static const std::vector<std::string> files = {"headline_bar",
                                                 "headline_bar_sponsor",
                                                 "photo_frame",
                                                 "photo_frame_capture",
                                                 "photo_frame_sponsor_top_left",
                                                 "photo_frame_sponsor_bottom_left",
                                                 "photo_frame_sponsor_bottom_right",
                                                 "photo_frame_sponsor_top_right",
                                                 "camera_button",
                                                 "bottom_cam_seg",
                                                 "bottom_cam_seg_logo",
                                                 "share_button",
                                                 "back_button",
                                                 "mask_button",
                                                 "mask_button_tap"};
  return files;
}

// A team bundle: masks mask1 and mask2, every artwork file, hashtags and a helmet.
inline Files FullBundle() {
  Files f;
  int shade = 10;
  for (const auto& name : ArtworkFiles()) {
    f["assets/images/ui/" + name + ".png"] = Png(static_cast<std::uint8_t>(shade += 10), 0, 0);
  }
  f["assets/images/mask_icons/mask1_icon.png"] = Png(0, 200, 0);
  f["assets/images/mask_icons/mask2_icon.png"] = Png(0, 210, 0);
  f["assets/resources/mask1.png"] = Png(0, 0, 200);
  f["assets/resources/mask2.png"] = Png(0, 0, 210);
  f["assets/resources/file/hashtags.txt"] = "#GoTeam #FacePaint";
  f["assets/images/helmet_icons/helmet_icon.png"] = Png(50, 50, 50);
  f["assets/textures/FootballHelmet_albedo.png"] = Png(60, 60, 60);
  return f;
}

// The sample team bundle, packed from its source folder as the build packs it.
inline Files SampleBundle() {
  Files f;
  auto root = engine::Resources::AssetsRoot() / "bundles" / "Android" / "facepaintbundle";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    f[std::filesystem::relative(entry.path(), root).generic_string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return f;
}

class PaintSceneTest : public ::testing::Test {
 protected:
  PaintSceneTest() {
    engine::SetStderrLogging(false);
    kiln::host::RegisterAllTypes();
    char pattern[] = "/tmp/kiln_paint_XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    engine::UseSettingsFile((dir_ / "settings.sqlite").string());
    // An empty bundle folder stops the loader before any download: the test hands it the
    // bundle itself.
    BuildSettings::Set("faceBundleFolder", "");
    engine::face::FaceTracker::SetDefaultSource((dir_ / "no-camera.mp4").string());
  }
  ~PaintSceneTest() override {
    engine::host::AttachBridge(nullptr);
    engine::UseSettingsFile("");
    BuildSettings::Reload();
    engine::face::FaceTracker::SetDefaultSource("");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    engine::SetStderrLogging(true);
  }

  // The loader holding `bundle` (none when null), then the face-paint scene read from it.
  void OpenScene(std::shared_ptr<engine::bundles::AssetBundle> bundle, bool with_loader = true) {
    if (with_loader) {
      auto* go = world.CreateGameObject("GameManager");
      loader = go->AddComponent<GameManager>();
      loader->asset_bundle = std::move(bundle);
    }
    world.LoadSceneFile(engine::Resources::ScenesRoot() / "facepaint.json");
    Step(2);
    // The bundle's pictures are decoded on a worker before the scene is dressed.
    if (loader && loader->asset_bundle) StepUntil([&] { return Dressed(); });
  }

  // Steps frames until the condition holds (or a deadline passes, for a broken run).
  bool StepUntil(const std::function<bool()>& condition) {
    return EventuallyTrue([&] {
      if (condition()) return true;
      Step();
      return false;
    });
  }
  // The loading panel has let go: the bundle was read.
  bool Dressed() {
    auto* panel = world.FindAnyByPath("Canvas/BackGroundImage");
    auto* group = panel ? panel->GetComponent<engine::ui::CanvasGroup>() : nullptr;
    return group && !group->blocksRaycasts;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(1.0 / 60);
  }
  void StepSeconds(double seconds) { Step(static_cast<int>(seconds * 60 + 0.5)); }

  engine::GameObject* Object(const std::string& path) {
    engine::GameObject* go = world.FindAnyByPath(path);
    EXPECT_TRUE(go) << path;
    return go;
  }
  engine::ui::Image* ImageAt(const std::string& path) {
    engine::GameObject* go = Object(path);
    return go ? go->GetComponent<engine::ui::Image>() : nullptr;
  }
  std::string SpriteAt(const std::string& path) {
    engine::ui::Image* image = ImageAt(path);
    return image ? image->sprite.name : "<no image>";
  }
  void Press(const std::string& path) { Press(Object(path)); }
  void Press(engine::GameObject* go) {
    ASSERT_TRUE(go);
    auto* button = go->GetComponent<engine::ui::Button>();
    ASSERT_TRUE(button) << go->Path();
    button->Press();
    Step();
  }
  // The texture the face mesh wears now.
  engine::PictureRef FaceTexture() {
    auto* renderer = Object("FaceLayer")->GetComponent<engine::render::MeshRenderer>();
    return renderer->material()->GetTexture("_MainTex");
  }
  std::string FaceTextureName() {
    auto t = FaceTexture();
    return t ? t->name : "<none>";
  }
  // The mask buttons of the row, the helmet button first.
  std::vector<engine::GameObject*> RowButtons() {
    std::vector<engine::GameObject*> out;
    for (auto* t : Object("Canvas/MaskRow/IconScrollPanel")->transform().children()) {
      if (!t->gameObject()->destroying()) out.push_back(t->gameObject());
    }
    return out;
  }
  // The sprite a row button's own image shows.
  static std::string Look(engine::GameObject* button) {
    auto* b = button->GetComponent<engine::ui::Button>();
    return b && b->targetGraphic ? b->targetGraphic->sprite.name : "<none>";
  }

  engine::World world;
  GameManager* loader = nullptr;
  std::filesystem::path dir_;
};

}  // namespace kiln::test
