#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Picture.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"

namespace engine::bundles {
class AssetBundle;
}

namespace kiln {

// Team colours a bundle could carry; declared for bundles that bring a colour list, read by
// nothing yet.
struct Colors {
  std::string primary_color;
  std::string secondary_color;
  std::string ui_color;
};
struct ColorDataItem {
  std::vector<Colors> ColorData;
};

// Dresses the face-paint scene from the team bundle the loader downloaded: the row of mask
// buttons, the screen artwork, the hashtags and the helmet; then puts the first mask on the
// face and fades the loading panel away. Afterwards it serves the mask and helmet taps.
class LoadAssetBundle : public engine::Component {
 public:
  engine::Ref<engine::GameObject> BackGroundImage;
  engine::Ref<engine::GameObject> IconScrollPanel;
  engine::Ref<engine::GameObject> HeadLineLogoImageSponsor;
  engine::Ref<engine::GameObject> HeadLineLogo;
  engine::Ref<engine::GameObject> BottomPanel1;
  engine::Ref<engine::GameObject> BottomPanel2;
  engine::Ref<engine::GameObject> TeamFrame;
  engine::Ref<engine::GameObject> ClickButton;
  engine::Ref<engine::GameObject> BackButton;
  engine::Ref<engine::GameObject> ShareButton;
  engine::Ref<engine::GameObject> CloseButton;
  engine::Ref<engine::GameObject> FaceLayer;
  engine::Ref<engine::GameObject> HelmetModel;
  engine::Ref<engine::GameObject> HelmetButton;
  engine::Ref<engine::ui::Image> BorderFrame;
  engine::Ref<engine::ui::Image> TopLeftCornerLogo;
  engine::Ref<engine::ui::Image> BottomRightCornerLogo;
  engine::Ref<engine::ui::Image> BottomLeftCornerLogo;
  engine::Ref<engine::ui::Image> TopRightCornerLogo;
  engine::Ref<engine::ui::Image> TeamBottomImage;
  engine::ui::Sprite defaultSprite;

  static constexpr const char* kLoadingText = "LOADING...";
  static constexpr const char* kMaskButtonTemplate = "MaskButtonIcon";
  static constexpr const char* kMaskButtonSprite = "assets/images/ui/mask_button.png";
  static constexpr const char* kMaskButtonTapSprite = "assets/images/ui/mask_button_tap.png";
  static constexpr const char* kHashTags = "assets/resources/file/hashtags.txt";
  static constexpr const char* kHelmetTexture = "assets/textures/FootballHelmet_albedo.png";
  static constexpr const char* kHelmetIcon = "assets/images/helmet_icons/helmet_icon.png";
  static constexpr const char* kArtworkFolder = "assets/Images/ui/";
  // The screen artwork, every file the styling looks up in kArtworkFolder.
  static constexpr const char* kArtworkFiles[] = {
      "headline_bar.png",
      "headline_bar_sponsor.png",
      "photo_frame.png",
      "photo_frame_capture.png",
      "photo_frame_sponsor_top_left.png",
      "photo_frame_sponsor_bottom_left.png",
      "photo_frame_sponsor_bottom_right.png",
      "photo_frame_sponsor_top_right.png",
      "camera_button.png",
      "bottom_cam_seg.png",
      "bottom_cam_seg_logo.png",
      "share_button.png",
      "back_button.png",
  };

  static LoadAssetBundle* Instance();
  static void SetInstance(LoadAssetBundle* instance);

  void Awake() override;

  engine::Task LoadAssetsFromBundle(std::shared_ptr<engine::bundles::AssetBundle> bundle);
  void ButtonClicked(engine::PictureRef maskTexture, engine::GameObject* current);
  void HelmetButtonModel(engine::GameObject* current);
  void Quit();

  // The mask textures read so far, in the bundle's order; the first went on the face.
  const std::vector<engine::PictureRef>& masks() const { return masks_; }

  // "assets/images/mask_icons/mask1_icon.png" -> "mask1": the fourth part of the path, up
  // to its first "_"; a file name without "_" is kept whole.
  static std::string MaskBaseName(const std::string& asset_name);
  // The bundle's pictures that the reading shows, in the order it loads them.
  static std::vector<std::string> PicturesRead(const engine::bundles::AssetBundle& bundle);

  static void Declare(engine::Declaration<LoadAssetBundle>& d) {
    d.Field("BackGroundImage", &LoadAssetBundle::BackGroundImage)
        .Field("IconScrollPanel", &LoadAssetBundle::IconScrollPanel)
        .Field("HeadLineLogoImageSponsor", &LoadAssetBundle::HeadLineLogoImageSponsor)
        .Field("HeadLineLogo", &LoadAssetBundle::HeadLineLogo)
        .Field("BottomPanel1", &LoadAssetBundle::BottomPanel1)
        .Field("BottomPanel2", &LoadAssetBundle::BottomPanel2)
        .Field("TeamFrame", &LoadAssetBundle::TeamFrame)
        .Field("ClickButton", &LoadAssetBundle::ClickButton)
        .Field("BackButton", &LoadAssetBundle::BackButton)
        .Field("ShareButton", &LoadAssetBundle::ShareButton)
        .Field("CloseButton", &LoadAssetBundle::CloseButton)
        .Field("FaceLayer", &LoadAssetBundle::FaceLayer)
        .Field("HelmetModel", &LoadAssetBundle::HelmetModel)
        .Field("HelmetButton", &LoadAssetBundle::HelmetButton)
        .Field("BorderFrame", &LoadAssetBundle::BorderFrame)
        .Field("TopLeftCornerLogo", &LoadAssetBundle::TopLeftCornerLogo)
        .Field("BottomRightCornerLogo", &LoadAssetBundle::BottomRightCornerLogo)
        .Field("BottomLeftCornerLogo", &LoadAssetBundle::BottomLeftCornerLogo)
        .Field("TopRightCornerLogo", &LoadAssetBundle::TopRightCornerLogo)
        .Field("TeamBottomImage", &LoadAssetBundle::TeamBottomImage)
        .Field("defaultSprite", &LoadAssetBundle::defaultSprite);
    d.Operation("Quit", &LoadAssetBundle::Quit);
  }

 private:
  void BuildMaskButton(const engine::bundles::AssetBundle& bundle, const std::string& name);
  void StyleScreen(const engine::bundles::AssetBundle& bundle);
  void LoadHelmetTexture(const engine::bundles::AssetBundle& bundle);
  void ShowHelmetButton(const engine::bundles::AssetBundle& bundle);
  void ShowTapped(engine::GameObject* current);
  void ShowLoadingPanel();

  std::vector<engine::PictureRef> masks_;
};

}  // namespace kiln
