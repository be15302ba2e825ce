/*
 * Reads the team bundle by asset name and dresses the scene from it. Awake claims the single
 * instance, hands the loader a bundle reader and starts LoadAssetsFromBundle on the loader's
 * bundle. That coroutine has PicturesRead list the pictures, waits for them to be decoded, then
 * walks the asset names and sends each to the builder its path calls for. Both walks test the same
 * path fragments, so a change to one needs the same change in the other. Taps arrive later through
 * ButtonClicked and HelmetButtonModel, which show either the face layer or the helmet and hide the
 * other.
 */
#include "module/facepaint/LoadAssetBundle.h"

#include <algorithm>
#include <chrono>
#include <future>

#include "engine/bundles/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/RendererComponent.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"
#include "module/facepaint/GameManager.h"
#include "module/facepaint/MaskIconButton.h"
#include "module/facepaint/UIController.h"
#include "module/launch/AppControllerBinding.h"

namespace kiln {
namespace {

// The function-local static is built on the first call, so it is ready however early it is asked
// for. It holds a Ref instead of a raw pointer, so a destroyed instance reads as null.
engine::Ref<LoadAssetBundle>& InstanceRef() {
  static engine::Ref<LoadAssetBundle> instance;
  return instance;
}

engine::ui::Image* ImageOf(const engine::Ref<engine::GameObject>& object) {
  return object ? object->GetComponent<engine::ui::Image>() : nullptr;
}

// preserve_aspect can only switch the image's flag on; passing false leaves whatever the layout
// set.
void SetSprite(engine::ui::Image* image, const engine::ui::Sprite& sprite,
               bool preserve_aspect = false) {
  if (!image) return;
  image->sprite = sprite;
  if (preserve_aspect) image->preserveAspect = true;
}

// The tapped look: highlighted, pressed and disabled show the tap sprite; selected none.
void SetTapStates(engine::ui::Button& button, const engine::ui::Sprite& tap) {
  button.highlightedSprite = tap;
  button.pressedSprite = tap;
  button.disabledSprite = tap;
  button.selectedSprite = {};
}

// The object's image components, its own first, then its children's in hierarchy order.
std::vector<engine::ui::Image*> ImagesOf(engine::GameObject& object) {
  return object.GetComponentsInChildren<engine::ui::Image>(true);
}

// Does nothing when the object, its renderer or its material is missing. A null texture is not
// filtered out here: it is passed on to the material.
void SetMainTexture(engine::GameObject* object, engine::PictureRef texture) {
  if (!object) return;
  if (auto* renderer = object->GetComponent<engine::render::RendererComponent>()) {
    if (auto material = renderer->material()) material->SetTexture("_MainTex", std::move(texture));
  }
}

std::string NameOf(const engine::PictureRef& texture) { return texture ? texture->name : ""; }

bool Contains(const std::string& name, const char* part) {
  return name.find(part) != std::string::npos;
}

}  // namespace

std::vector<std::string> LoadAssetBundle::PicturesRead(const engine::bundles::AssetBundle& bundle) {
  // Exactly what the reading below loads, in its order: a picture the reading never shows
  // is never decoded.
  std::vector<std::string> out;
  // Paths are compared as keys, so a picture wanted by several names is listed once: two masks
  // both ask for the shared button sprite, and the second request is dropped. Paths the bundle
  // lacks are left out.
  const auto add = [&](const std::string& path) {
    const std::string key = engine::bundles::AssetBundle::Key(path);
    if (bundle.Contains(key) && std::find(out.begin(), out.end(), key) == out.end()) {
      out.push_back(key);
    }
  };
  bool styled = false;
  for (const std::string& name : bundle.GetAllAssetNames()) {
    if (Contains(name, "images/mask_icons/")) {
      // The same four pictures, in the same order, that BuildMaskButton loads. For
      // "assets/images/mask_icons/mask1_icon.png" the last one is "assets/resources/mask1.png".
      for (const std::string& p :
           {std::string(kMaskButtonSprite), name, std::string(kMaskButtonTapSprite),
            "assets/resources/" + MaskBaseName(name) + ".png"}) {
        add(p);
      }
    } else if (Contains(name, "images/ui/") && !styled) {
      for (const char* file : kArtworkFiles) add(std::string(kArtworkFolder) + file);
      styled = true;
    }
    if (Contains(name, "assets/textures/")) add(kHelmetTexture);
    if (Contains(name, "images/helmet_icons/")) {
      for (const char* p : {kMaskButtonSprite, kHelmetIcon, kMaskButtonTapSprite}) add(p);
    }
  }
  return out;
}

LoadAssetBundle* LoadAssetBundle::Instance() { return InstanceRef().get(); }
void LoadAssetBundle::SetInstance(LoadAssetBundle* instance) { InstanceRef() = instance; }

std::string LoadAssetBundle::MaskBaseName(const std::string& asset_name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t slash = asset_name.find('/', start);
    // On the last part slash is npos, and substr cuts the oversized count that slash - start gives
    // to the end of the text.
    parts.push_back(asset_name.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // An icon outside the expected folder depth has no fourth part; its file name serves.
  const std::string& file = parts.size() > 3 ? parts[3] : parts.back();
  return file.substr(0, file.find('_'));
}

void LoadAssetBundle::Awake() {
  // A second copy removes itself before it touches the instance or the reader, so the first one
  // keeps serving.
  if (LoadAssetBundle* live = Instance(); live && live != this) {
    engine::World::Current().Destroy(gameObject());
    return;
  }
  SetInstance(this);
  engine::World::Current().DontDestroyOnLoad(gameObject());
  // The lambda captures nothing and looks up the live instance on each call, so it may outlive
  // this component. With no instance alive the caller gets an empty task.
  GameManager::SetBundleReader([](std::shared_ptr<engine::bundles::AssetBundle> bundle) {
    LoadAssetBundle* live = Instance();
    if (!live) return engine::Task();
    return live->LoadAssetsFromBundle(std::move(bundle));
  });

  if (BackGroundImage) {
    if (auto* text = BackGroundImage->GetComponentInChildren<engine::ui::Text>(true)) {
      text->text = kLoadingText;
    }
  }

  GameManager* loader = GameManager::instance();
  // Without a loader there is no bundle to ask for, so the panel is made opaque and blocking and
  // no reading starts.
  if (!loader) {
    engine::LogError("there is a problem: no face-paint loader is running");
    ShowLoadingPanel();
    return;
  }
  StartTask(LoadAssetsFromBundle(loader->asset_bundle));
}

void LoadAssetBundle::ShowLoadingPanel() {
  if (!BackGroundImage) return;
  if (auto* group = BackGroundImage->GetComponent<engine::ui::CanvasGroup>()) {
    group->alpha = 1;
    group->blocksRaycasts = true;
    group->interactable = true;
  }
}

// Taking the pointer by value stores it in the coroutine, which keeps the bundle alive across both
// waits even if the loader replaces its own. After each wait self must be tested before a member
// is touched.
engine::Task LoadAssetBundle::LoadAssetsFromBundle(
    std::shared_ptr<engine::bundles::AssetBundle> bundle) {
  // The task may run on the loader's component; this one can be gone by the next frame.
  engine::Ref<LoadAssetBundle> self(this);
  co_await engine::NextFrame();
  if (!self) co_return;
  if (!bundle) {
    // Nothing to read: the scene stays behind its loading panel.
    engine::Log("No face-paint bundle to read; the loading panel stays");
    co_return;
  }

  // The pictures are decoded on a worker while the loading panel shows, so the frame that
  // dresses the scene does not stall on them.
  std::shared_future<void> decoded = bundle->PreloadTextures(PicturesRead(*bundle));
  co_await engine::UntilReady(decoded);
  if (!self) {
    // The reading that would have used the decoded pictures will not run, so they are dropped on
    // this way out too.
    bundle->DropPreloaded();
    co_return;
  }

  const auto& names = bundle->GetAllAssetNames();
  engine::Log("Size is :" + std::to_string(names.size()));
  // The bundle reader can run this again on the same component; without the clear, masks_.front()
  // would still be the earlier bundle's first mask.
  masks_.clear();
  bool styled = false;
  for (const std::string& name : names) {
    if (name.find("images/mask_icons/") != std::string::npos) {
      BuildMaskButton(*bundle, name);
    } else if (name.find("images/ui/") != std::string::npos && !styled) {
      // Styling again for every further artwork name gives the same screen; once is enough.
      StyleScreen(*bundle);
      styled = true;
    }
    // These two tests stand outside the chain above, so a name is checked here whichever branch it
    // took. The name only triggers the step: the texture read is the fixed kHelmetTexture, not the
    // matching asset.
    if (name.find("assets/textures/") != std::string::npos) LoadHelmetTexture(*bundle);
    if (name.find("images/helmet_icons/") != std::string::npos) ShowHelmetButton(*bundle);
  }

  // This has to follow the walk, since the builders load the pictures that were decoded ahead for
  // them.
  bundle->DropPreloaded();

  // A bundle without mask icons leaves the face's texture as it was.
  if (!masks_.empty()) {
    engine::Log("maskName :" + NameOf(masks_.front()));
    SetMainTexture(FaceLayer.get(), masks_.front());
  }

  if (BackGroundImage) {
    if (auto* group = BackGroundImage->GetComponent<engine::ui::CanvasGroup>()) {
      engine::ui::TweenAlpha(*group, 0, 0.5f);
      // Input is released at once and not when the fade ends, so the fading panel does not swallow
      // taps meant for the scene.
      group->blocksRaycasts = false;
      group->interactable = false;
    }
  }
  if (GameManager* loader = GameManager::instance()) loader->reloadedAssets = false;
}

void LoadAssetBundle::BuildMaskButton(const engine::bundles::AssetBundle& bundle,
                                      const std::string& name) {
  engine::Log("str name is : " + name);
  if (!IconScrollPanel) {
    engine::Log("No mask row to add the button for " + name + " to");
    return;
  }
  auto& world = engine::World::Current();
  engine::GameObject* button =
      world.InstantiateTemplate(kMaskButtonTemplate, &IconScrollPanel->transform());
  if (!button) return;  // the template's own failure is logged
  button->transform().localScale = {1.3f, 1.3f, 1.3f};

  // An image's position decides its role: the first is the button's background, the second the
  // icon. A template with fewer images simply shows less.
  std::vector<engine::ui::Image*> images = ImagesOf(*button);
  if (!images.empty()) images[0]->sprite = bundle.LoadSprite(kMaskButtonSprite);
  if (images.size() > 1) images[1]->sprite = bundle.LoadSprite(name);

  engine::ui::Sprite tap = bundle.LoadSprite(kMaskButtonTapSprite);
  // ShowTapped puts this sprite back on untapped buttons. Each mask button gets the same
  // background, so it does not matter which one wrote it last.
  if (!images.empty()) defaultSprite = images[0]->sprite;
  if (auto* b = button->GetComponent<engine::ui::Button>()) SetTapStates(*b, tap);

  std::string base = MaskBaseName(name);
  engine::PictureRef texture = bundle.LoadTexture("assets/resources/" + base + ".png");
  if (!texture) engine::Log("Mask " + base + " has no texture in the bundle");
  // Stored even when null, so masks_ keeps one entry for each button built, in the bundle's order.
  masks_.push_back(texture);
  if (auto* mask = button->GetComponent<MaskIconButton>()) mask->SetMaskName(base, texture);
}

void LoadAssetBundle::StyleScreen(const engine::bundles::AssetBundle& bundle) {
  auto art = [&](const char* file) {
    return bundle.LoadSprite(std::string(kArtworkFolder) + file);
  };

  SetSprite(ImageOf(HeadLineLogo), art("headline_bar.png"));
  SetSprite(ImageOf(HeadLineLogoImageSponsor), art("headline_bar_sponsor.png"), true);
  SetSprite(ImageOf(TeamFrame), art("photo_frame.png"));
  SetSprite(BorderFrame.get(), art("photo_frame_capture.png"));

  const std::pair<engine::ui::Image*, const char*> corners[] = {
      {TopLeftCornerLogo.get(), "photo_frame_sponsor_top_left.png"},
      {BottomLeftCornerLogo.get(), "photo_frame_sponsor_bottom_left.png"},
      {BottomRightCornerLogo.get(), "photo_frame_sponsor_bottom_right.png"},
      {TopRightCornerLogo.get(), "photo_frame_sponsor_top_right.png"},
  };
  // A corner logo is replaced only if the bundle has its file; otherwise the image keeps its
  // present sprite. The other artwork is assigned without that check.
  for (const auto& [image, file] : corners) {
    if (bundle.Contains(std::string(kArtworkFolder) + file)) SetSprite(image, art(file), true);
  }

  SetSprite(ImageOf(ClickButton), art("camera_button.png"));
  SetSprite(ImageOf(BottomPanel1), art("bottom_cam_seg.png"));
  SetSprite(TeamBottomImage.get(), art("bottom_cam_seg_logo.png"));
  SetSprite(ImageOf(BottomPanel2), art("bottom_cam_seg.png"));
  SetSprite(ImageOf(ShareButton), art("share_button.png"));
  SetSprite(ImageOf(BackButton), art("back_button.png"));
  SetSprite(ImageOf(CloseButton), art("back_button.png"));

  if (auto text = bundle.LoadText(kHashTags)) {
    if (GameManager* loader = GameManager::instance()) loader->HashTagText = *text;
  }
}

void LoadAssetBundle::LoadHelmetTexture(const engine::bundles::AssetBundle& bundle) {
  if (!HelmetModel) return;
  SetMainTexture(HelmetModel.get(), bundle.LoadTexture(kHelmetTexture));
  // The helmet is textured now but stays hidden until HelmetButtonModel shows it.
  HelmetModel->SetActive(false);
}

void LoadAssetBundle::ShowHelmetButton(const engine::bundles::AssetBundle& bundle) {
  if (!HelmetButton) return;
  HelmetButton->SetActive(true);
  std::vector<engine::ui::Image*> images = ImagesOf(*HelmetButton);
  if (!images.empty()) images[0]->sprite = bundle.LoadSprite(kMaskButtonSprite);
  if (images.size() > 1) images[1]->sprite = bundle.LoadSprite(kHelmetIcon);
  if (auto* button = HelmetButton->GetComponent<engine::ui::Button>()) {
    SetTapStates(*button, bundle.LoadSprite(kMaskButtonTapSprite));
  }
}

// Resets the whole row first, then marks the tapped button, so one mask at most looks chosen. A
// null current just clears the row.
void LoadAssetBundle::ShowTapped(engine::GameObject* current) {
  if (IconScrollPanel) {
    for (engine::Transform* child : IconScrollPanel->transform().children()) {
      auto* button = child->gameObject()->GetComponent<engine::ui::Button>();
      if (button && button->targetGraphic) button->targetGraphic->sprite = defaultSprite;
    }
  }
  if (!current) return;
  auto* button = current->GetComponent<engine::ui::Button>();
  // disabledSprite holds the tap sprite that SetTapStates stored, so no bundle is needed at tap
  // time.
  if (button && button->targetGraphic) button->targetGraphic->sprite = button->disabledSprite;
}

void LoadAssetBundle::ButtonClicked(engine::PictureRef maskTexture, engine::GameObject* current) {
  ShowTapped(current);
  if (HelmetModel) HelmetModel->SetActive(false);
  // The name is logged before the move below, which gives the texture away.
  engine::Log("maskName :" + NameOf(maskTexture));
  SetMainTexture(FaceLayer.get(), std::move(maskTexture));
  // An earlier helmet tap may have hidden the layer, so it is switched on again.
  if (FaceLayer) FaceLayer->SetActive(true);
}

void LoadAssetBundle::HelmetButtonModel(engine::GameObject* current) {
  ShowTapped(current);
  if (FaceLayer) FaceLayer->SetActive(false);
  // Worn instead of the carousel's head piece too, never with it.
  if (UIController* ui = UIController::instance()) ui->TakeOffHeadPiece();
  if (HelmetModel) HelmetModel->SetActive(true);
}

void LoadAssetBundle::Quit() {
  engine::Log("EDITOR CALLING QUIT");
  AppControllerBinding::MoveTaskToBack();
}

}  // namespace kiln
