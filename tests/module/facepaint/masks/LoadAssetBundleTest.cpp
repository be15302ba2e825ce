/*
 * Checks how a bundle packed in memory ends up as the dressed face-paint scene, and what stays
 * when files, the bundle or the loader are absent. Apart from the name table, the tests go through
 * OpenScene, which creates the loader before the scene is read and then, when it holds a bundle,
 * steps frames until the loading panel stops blocking raycasts. Sprites, row buttons and the face
 * texture can be read after that wait. A case with absent files erases them from the file map
 * before MakeBundle packs it, since the bundle is built from the map's bytes.
 */
#include <gtest/gtest.h>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "module/facepaint/MaskIconButton.h"
#include "tests/module/facepaint/masks/PaintTestSupport.h"
#include "tests/module/launch/LaunchTestSupport.h"

namespace kiln::test {
namespace {

TEST(MaskBaseNameTest, TakesTheFileNameUpToItsFirstUnderscore) {
  // The fourth part of the path is taken, then cut at its first underscore. So
  // team_stripes_icon.png gives "team" and not "team_stripes": an underscore inside a mask's own
  // name is lost.
  const std::pair<const char*, const char*> cases[] = {
      {"assets/images/mask_icons/mask1_icon.png", "mask1"},
      {"assets/images/mask_icons/teamstripes_icon.png", "teamstripes"},
      {"assets/images/mask_icons/team_stripes_icon.png", "team"},
      // Without "_" the whole file name stays, extension included.
      {"assets/images/mask_icons/mask2.png", "mask2.png"},
      // The fourth part of the path, whatever lies below it.
      {"assets/images/mask_icons/extra/mask3_icon.png", "extra"},
      // Too shallow for a fourth part: the file name serves.
      {"images/mask_icons/mask4_icon.png", "mask4"},
  };
  for (const auto& [name, base] : cases)
    EXPECT_EQ(LoadAssetBundle::MaskBaseName(name), base) << name;
}

// Files is a std::map, so the writer is fed the names in sorted order, mask1_icon.png before
// mask2_icon.png. The button order expected below rests on that.
TEST_F(PaintSceneTest, BundleDressesTheScreenAndBuildsMaskButtonsInBundleOrder) {
  // Must exist before the scene opens, because the lines checked below are written while the
  // bundle is read.
  engine::LogCapture log;
  OpenScene(MakeBundle(FullBundle()));

  EXPECT_EQ(SpriteAt("Canvas/TopPanel/HeadLineLogo"), "headline_bar");
  EXPECT_EQ(SpriteAt("Canvas/TopPanel/HeadLineLogoImageSponsor"), "headline_bar_sponsor");
  EXPECT_TRUE(ImageAt("Canvas/TopPanel/HeadLineLogoImageSponsor")->preserveAspect);
  EXPECT_EQ(SpriteAt("Canvas/SharePanel/TeamFrame"), "photo_frame");
  EXPECT_EQ(SpriteAt("Canvas/ShareOrClose/BorderFrame"), "photo_frame_capture");
  EXPECT_EQ(SpriteAt("Canvas/SharePanel/TopLeftCornerLogo"), "photo_frame_sponsor_top_left");
  EXPECT_EQ(SpriteAt("Canvas/SharePanel/BottomRightCornerLogo"),
            "photo_frame_sponsor_bottom_right");
  EXPECT_EQ(SpriteAt("Canvas/BottomPanel/ClickButton"), "camera_button");
  // One picture serves both bottom panels, just as back_button below serves the back and the close
  // button.
  EXPECT_EQ(SpriteAt("Canvas/BottomPanel/BottomPanel1"), "bottom_cam_seg");
  EXPECT_EQ(SpriteAt("Canvas/BottomPanel/BottomPanel2"), "bottom_cam_seg");
  EXPECT_EQ(SpriteAt("Canvas/BottomPanel/TeamBottomImage"), "bottom_cam_seg_logo");
  EXPECT_EQ(SpriteAt("Canvas/ShareOrClose/Bar/ShareButton"), "share_button");
  EXPECT_EQ(SpriteAt("Canvas/TopPanel/BackButton"), "back_button");
  EXPECT_EQ(SpriteAt("Canvas/ShareOrClose/Bar/CloseButton"), "back_button");
  // What was dressed is drawn as it is, not tinted away.
  for (const char* path :
       {"Canvas/TopPanel/HeadLineLogo", "Canvas/TopPanel/HeadLineLogoImageSponsor",
        "Canvas/SharePanel/TeamFrame", "Canvas/ShareOrClose/BorderFrame",
        "Canvas/SharePanel/TopLeftCornerLogo", "Canvas/BottomPanel/ClickButton",
        "Canvas/BottomPanel/BottomPanel1", "Canvas/BottomPanel/TeamBottomImage",
        "Canvas/ShareOrClose/Bar/ShareButton", "Canvas/TopPanel/BackButton"}) {
    EXPECT_EQ(ImageAt(path)->color, engine::Color::White()) << path;
  }
  EXPECT_EQ(loader->HashTagText, "#GoTeam #FacePaint");
  // The logged size is the number of files in the bundle: 15 artwork files, 2 icons, 2 mask
  // textures, the hashtags and 2 helmet pictures make 22.
  EXPECT_TRUE(log.Contains("Size is :" + std::to_string(FullBundle().size())));

  auto row = RowButtons();
  // Fatal on a wrong count, because the loop below indexes row[1] and row[2].
  ASSERT_EQ(row.size(), 3u);  // the helmet button, then the bundle's masks
  EXPECT_EQ(row[0]->name, "HelmetButton");
  EXPECT_TRUE(row[0]->activeSelf());
  const char* names[] = {"mask1", "mask2"};
  for (int i = 0; i < 2; ++i) {
    auto* mask = row[i + 1]->GetComponent<MaskIconButton>();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->maskName, names[i]);
    ASSERT_TRUE(mask->maskTexture);
    // The icon's base name leads to the texture: mask1_icon.png gives "mask1", and the face
    // picture comes from assets/resources/mask1.png.
    EXPECT_EQ(mask->maskTexture->name, names[i]);
    EXPECT_FLOAT_EQ(row[i + 1]->transform().localScale.x, 1.3f);
    auto images = row[i + 1]->GetComponentsInChildren<engine::ui::Image>(true);
    ASSERT_EQ(images.size(), 2u);
    // The first image is the button's own background, the second the icon lying on it.
    EXPECT_EQ(images[0]->sprite.name, "mask_button");
    EXPECT_EQ(images[1]->sprite.name, std::string(names[i]) + "_icon");
    auto* button = row[i + 1]->GetComponent<engine::ui::Button>();
    EXPECT_EQ(button->pressedSprite.name, "mask_button_tap");
    EXPECT_EQ(button->highlightedSprite.name, "mask_button_tap");
    EXPECT_EQ(button->disabledSprite.name, "mask_button_tap");
    // Pressed, highlighted and disabled share the tap picture, while the selected state has none.
    // The lasting tap look of a chosen button is read from its target graphic instead, see Look.
    EXPECT_TRUE(button->selectedSprite.empty());
  }
  // The buttons stand side by side, not on top of each other, from the row's next frame.
  Step();
  auto x = [&](int i) {
    return row[i]->GetComponent<engine::ui::RectTransform>()->anchoredPosition.x;
  };
  EXPECT_LT(x(0), x(1));
  EXPECT_LT(x(1), x(2));

  // Nothing has been pressed yet: reading the bundle puts its first mask on the face by itself.
  EXPECT_EQ(FaceTextureName(), "mask1");
  EXPECT_TRUE(log.Contains("maskName :mask1"));
  EXPECT_FALSE(Object("HelmetAnchor/HelmetModel")->activeSelf());
  auto* helmet = Object("HelmetAnchor/HelmetModel")->GetComponent<engine::render::MeshRenderer>();
  // The helmet already has its texture while the model is still hidden, so showing it later needs
  // no further loading.
  ASSERT_TRUE(helmet->material()->GetTexture("_MainTex"));
  EXPECT_FALSE(loader->reloadedAssets);
}

TEST_F(PaintSceneTest, LoadingPanelSaysLoadingThenFadesAndStopsCatchingInput) {
  OpenScene(MakeBundle(FullBundle()));
  auto* panel = Object("Canvas/BackGroundImage")->GetComponent<engine::ui::CanvasGroup>();
  EXPECT_EQ(Object("Canvas/BackGroundImage/LoadingText")->GetComponent<engine::ui::Text>()->text,
            "LOADING...");
  // OpenScene drops the result of its wait, so this is the check that reports a bundle that was
  // never fully read.
  EXPECT_FALSE(panel->blocksRaycasts);
  EXPECT_FALSE(panel->interactable);
  // Input is let through before the fade is over: the wait ends on the first frame without
  // blocking, when the panel is still partly visible.
  EXPECT_GT(panel->alpha, 0.0f);
  // 0.6 s is 36 frames of 1/60 s, by which time the fade must have ended.
  StepSeconds(0.6);
  EXPECT_FLOAT_EQ(panel->alpha, 0.0f);
}

TEST_F(PaintSceneTest, OptionalPicturesAbsentKeepTheScenesOwnAndRequiredOnesGoBlank) {
  Files files = FullBundle();
  for (const char* corner : {"top_left", "bottom_left", "bottom_right", "top_right"}) {
    files.erase(std::string("assets/images/ui/photo_frame_sponsor_") + corner + ".png");
  }
  files.erase("assets/resources/file/hashtags.txt");
  files.erase("assets/images/ui/share_button.png");
  files.erase("assets/images/helmet_icons/helmet_icon.png");
  // The loader is made by hand so that its hashtag text can be set before the scene is read.
  // OpenScene is then told not to make a second one, yet it still waits, because the loader member
  // is set and holds a bundle.
  auto* go = world.CreateGameObject("GameManager");
  loader = go->AddComponent<GameManager>();
  loader->HashTagText = "#Earlier";
  loader->asset_bundle = MakeBundle(files);
  OpenScene(nullptr, false);

  for (const char* corner : {"TopLeftCornerLogo", "BottomLeftCornerLogo", "BottomRightCornerLogo",
                             "TopRightCornerLogo"}) {
    // This is the sprite the scene file itself gives the corners; a missing optional picture
    // leaves it in place.
    EXPECT_EQ(SpriteAt(std::string("Canvas/SharePanel/") + corner), "Masks/sponsor_corner")
        << corner;
  }
  // Without a hashtags file the text keeps its earlier value and is not cleared.
  EXPECT_EQ(loader->HashTagText, "#Earlier");
  // A required picture that is missing empties the sprite, so the scene's own one does not show
  // through.
  EXPECT_TRUE(ImageAt("Canvas/ShareOrClose/Bar/ShareButton")->sprite.empty());
  // The rest was read all the same.
  EXPECT_EQ(SpriteAt("Canvas/TopPanel/HeadLineLogo"), "headline_bar");
  EXPECT_EQ(FaceTextureName(), "mask1");
  // No helmet icon in the bundle means no helmet to offer, so its button is switched off but stays
  // in the row.
  EXPECT_FALSE(Object("Canvas/MaskRow/IconScrollPanel/HelmetButton")->activeSelf());
}

TEST_F(PaintSceneTest, ReloadAddsANewSetOfButtonsAfterTheOnesThere) {
  OpenScene(MakeBundle(FullBundle()));
  ASSERT_EQ(RowButtons().size(), 3u);
  // Kept to show by its address that the reload leaves the old button object alone and does not
  // build it anew.
  auto* first_mask = RowButtons()[1];

  Files next = FullBundle();
  next.erase("assets/images/mask_icons/mask2_icon.png");
  next["assets/images/mask_icons/mask9_icon.png"] = Png(9, 9, 9);
  next["assets/resources/mask9.png"] = Png(9, 9, 90);
  next["assets/resources/file/hashtags.txt"] = "#Reloaded";
  // Has to be set before the task starts. The load clears it when done, and StepUntil tests its
  // condition before the first step, so with the flag still false the wait would end at once with
  // nothing loaded.
  loader->reloadedAssets = true;
  LoadAssetBundle::Instance()->StartTask(
      LoadAssetBundle::Instance()->LoadAssetsFromBundle(MakeBundle(next)));
  ASSERT_TRUE(StepUntil([&] { return !loader->reloadedAssets; }));

  auto row = RowButtons();
  // One helmet button, two masks from the first bundle and two from the second.
  ASSERT_EQ(row.size(), 5u);
  EXPECT_EQ(row[1], first_mask);
  std::vector<std::string> names;
  for (size_t i = 1; i < row.size(); ++i)
    names.push_back(row[i]->GetComponent<MaskIconButton>()->maskName);
  // Nothing is merged or removed: mask1 appears twice because both bundles bring it, and mask2
  // stays although the second bundle lacks it.
  EXPECT_EQ(names, (std::vector<std::string>{"mask1", "mask2", "mask1", "mask9"}));
  EXPECT_EQ(loader->HashTagText, "#Reloaded");
  EXPECT_FALSE(loader->reloadedAssets);
}

TEST_F(PaintSceneTest, OnlyTheTappedButtonShowsTheTapLookAndTheFaceWearsMaskOrHelmet) {
  OpenScene(MakeBundle(FullBundle()));
  auto row = RowButtons();
  ASSERT_EQ(row.size(), 3u);
  auto* face = Object("FaceLayer");
  auto* helmet = Object("HelmetAnchor/HelmetModel");
  // Reads the row afresh on each call, in the order helmet, mask1, mask2, so one comparison shows
  // both the new tap look and the reset of the previous one.
  auto looks = [&] {
    std::vector<std::string> out;
    for (auto* b : RowButtons()) out.push_back(Look(b));
    return out;
  };

  Press(row[2]);
  EXPECT_EQ(looks(), (std::vector<std::string>{"mask_button", "mask_button", "mask_button_tap"}));
  EXPECT_EQ(FaceTextureName(), "mask2");
  EXPECT_TRUE(face->activeSelf());
  EXPECT_FALSE(helmet->activeSelf());

  // Helmet and painted face exclude each other: this hides the face layer and shows the model, and
  // the mask press below reverses it.
  Press("Canvas/MaskRow/IconScrollPanel/HelmetButton");
  EXPECT_EQ(looks(), (std::vector<std::string>{"mask_button_tap", "mask_button", "mask_button"}));
  EXPECT_FALSE(face->activeSelf());
  EXPECT_TRUE(helmet->activeSelf());

  Press(row[1]);
  EXPECT_EQ(looks(), (std::vector<std::string>{"mask_button", "mask_button_tap", "mask_button"}));
  EXPECT_EQ(FaceTextureName(), "mask1");
  EXPECT_TRUE(face->activeSelf());
  EXPECT_FALSE(helmet->activeSelf());
}

TEST_F(PaintSceneTest, AMaskWithoutTextureGetsAButtonThatLeavesTheFaceBare) {
  Files files = FullBundle();
  // The icon stays in the bundle, and the button is built from the icon, so the row keeps its
  // length.
  files.erase("assets/resources/mask2.png");
  engine::LogCapture log;
  OpenScene(MakeBundle(files));
  auto row = RowButtons();
  ASSERT_EQ(row.size(), 3u);
  EXPECT_FALSE(row[2]->GetComponent<MaskIconButton>()->maskTexture);
  Press(row[2]);
  // The press replaces the mask1 texture worn since loading with none, while the face layer itself
  // stays on.
  EXPECT_FALSE(FaceTexture());
  EXPECT_TRUE(Object("FaceLayer")->activeSelf());
}

TEST_F(PaintSceneTest, WithoutABundleTheSceneStaysBehindTheLoadingPanel) {
  engine::LogCapture log;
  OpenScene(nullptr);
  // With a null bundle OpenScene does not wait, so a full second is stepped here to give a wrongly
  // started fade time to show.
  StepSeconds(1);
  auto* panel = Object("Canvas/BackGroundImage")->GetComponent<engine::ui::CanvasGroup>();
  EXPECT_FLOAT_EQ(panel->alpha, 1.0f);
  EXPECT_TRUE(panel->blocksRaycasts);
  EXPECT_EQ(Object("Canvas/BackGroundImage/LoadingText")->GetComponent<engine::ui::Text>()->text,
            "LOADING...");
  EXPECT_EQ(RowButtons().size(), 1u);
  // A loader without a bundle is not treated as an error, unlike a missing loader in the next
  // test.
  EXPECT_FALSE(log.Contains("there is a problem: "));
}

TEST_F(PaintSceneTest, WithoutALoaderAnErrorIsLoggedAndThePanelCatchesInput) {
  std::vector<std::pair<std::string, bool>> lines;
  // A sink of its own is used because the error flag of the line matters here, not just its text.
  int token = engine::AddLogSink([&](std::string_view line, bool is_error) {
    lines.emplace_back(std::string(line), is_error);
  });
  OpenScene(nullptr, false);
  // The sink writes to a local vector by reference, so it has to go before that vector does.
  engine::RemoveLogSink(token);
  bool error_logged = false;
  for (const auto& [line, is_error] : lines) {
    if (line.starts_with("there is a problem: ")) error_logged = is_error;
  }
  EXPECT_TRUE(error_logged);
  auto* panel = Object("Canvas/BackGroundImage")->GetComponent<engine::ui::CanvasGroup>();
  EXPECT_FLOAT_EQ(panel->alpha, 1.0f);
  EXPECT_TRUE(panel->blocksRaycasts);
  EXPECT_TRUE(panel->interactable);
}

TEST_F(PaintSceneTest, QuitSendsTheHostsTaskToTheBackground) {
  RecordingBridge bridge;
  engine::host::AttachBridge(&bridge);
  OpenScene(MakeBundle(FullBundle()));
  // Started after loading, so that it holds just what Quit writes.
  engine::LogCapture log;
  LoadAssetBundle::Instance()->Quit();
  EXPECT_TRUE(log.Contains("EDITOR CALLING QUIT"));
  ASSERT_FALSE(bridge.calls.empty());
  EXPECT_EQ(bridge.calls.back(), "Activity#1.moveTaskToBack(true)");
  // The app is put in the background and the world keeps running; it is not asked to quit.
  EXPECT_FALSE(world.quitRequested());
}

TEST_F(PaintSceneTest, TheSampleTeamBundleDressesTheRealScene) {
  OpenScene(MakeBundle(SampleBundle()));
  for (const char* path :
       {"Canvas/TopPanel/HeadLineLogo", "Canvas/TopPanel/HeadLineLogoImageSponsor",
        "Canvas/SharePanel/TeamFrame", "Canvas/ShareOrClose/BorderFrame",
        "Canvas/BottomPanel/ClickButton", "Canvas/BottomPanel/BottomPanel1",
        "Canvas/BottomPanel/BottomPanel2", "Canvas/BottomPanel/TeamBottomImage",
        "Canvas/ShareOrClose/Bar/ShareButton", "Canvas/TopPanel/BackButton",
        "Canvas/SharePanel/TopLeftCornerLogo"}) {
    auto* image = ImageAt(path);
    ASSERT_TRUE(image) << path;
    // The sample's pictures are checked for being decoded, not by name.
    EXPECT_TRUE(image->sprite.picture) << path;
  }
  auto row = RowButtons();
  ASSERT_EQ(row.size(), 4u);
  EXPECT_TRUE(row[0]->activeSelf());
  std::vector<std::string> names;
  for (size_t i = 1; i < row.size(); ++i) {
    auto* mask = row[i]->GetComponent<MaskIconButton>();
    names.push_back(mask->maskName);
    EXPECT_TRUE(mask->maskTexture) << mask->maskName;
  }
  // The files are packed in sorted order, so the masks come alphabetically and teamcheeks, the
  // first, is worn.
  EXPECT_EQ(names, (std::vector<std::string>{"teamcheeks", "teamlogo", "teamstripes"}));
  EXPECT_EQ(FaceTextureName(), "teamcheeks");
  EXPECT_FALSE(loader->HashTagText.empty());
}

}  // namespace
}  // namespace kiln::test
