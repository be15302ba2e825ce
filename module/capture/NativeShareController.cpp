/*
 * Captures the framed part of the screen as a PNG and a preview, then shares or discards it.
 * ShareScreenshotWithText hides the camera controls and, after a short tween, ShowPreview starts
 * TakeSnapshot, which reads the pixels at the end of a frame. The picture then lives twice: in
 * `texture`, which the preview and the share sheet use, and in the file at screenShotPath, whose
 * existence tells Share() that a capture is there. Sharing or closing drops `texture` and brings
 * the controls back through ShowCameraView. ShareCardScreen is independent of this and reads its
 * own camera's render target into shareTexture.
 */
#include "module/capture/NativeShareController.h"

#include <filesystem>
#include <system_error>

#include "engine/app/Application.h"
#include "engine/app/Screen.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/media/Clipboard.h"
#include "engine/media/ShareSheet.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/ImageCodec.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"
#include "module/launch/AppControllerBinding.h"

namespace kiln::Facepaint {

namespace {
constexpr float kFadeSeconds = 0.1f;
constexpr double kWaitSeconds = 0.5;
constexpr float kPreviewBarShown = 0.1f;  // the back key closes a preview bar this visible

// Switches both input flags together and leaves alpha to the caller, so a group can stop taking
// input while it is still fading out. A null group is ignored.
void SetGroup(engine::ui::CanvasGroup* group, bool interactive) {
  if (!group) return;
  group->interactable = interactive;
  group->blocksRaycasts = interactive;
}
}  // namespace

// Both edges are cut to whole pixels first and the height is their difference. With 723 rows and
// anchors 0.25 and 0.75, the edges 180.75 and 542.25 become 180 and 542, giving height 362, where
// cutting 361.5 directly would give 361.
SnapshotArea SnapshotAreaFor(int screen_width, int screen_height, float anchor_min_y,
                             float anchor_max_x, float anchor_max_y) {
  SnapshotArea a;
  a.y0 = static_cast<int>(static_cast<float>(screen_height) * anchor_min_y);
  const int y1 = static_cast<int>(static_cast<float>(screen_height) * anchor_max_y);
  a.width = static_cast<int>(static_cast<float>(screen_width) * anchor_max_x);
  a.height = y1 - a.y0;
  return a;
}

void NativeShareController::Awake() {
  // The path is built once, so changing ScreenshotName after Awake has no effect on where the file
  // goes.
  screenShotPath = engine::app::Application::persistentDataPath() + "/" + ScreenshotName;
  engine::World& world = engine::World::Current();
  // These three are looked up by object name since Declare offers no field for them. Renaming the
  // objects in a layout breaks the link, and the code using them tests for null.
  SharePanel = world.Find("SharePanel");
  ScreenshotImage = world.Find("ScreenshotImage");
  ShareOrClose = world.Find("ShareOrClose");
}

void NativeShareController::Start() { SetGroup(shareScreenCG.get(), false); }

void NativeShareController::Update() {
  if (!engine::World::Current().input().GetKeyDown(engine::Key::kBack)) return;
  // Visibility, not a separate flag, decides what the back key does. During the fade after
  // sharing, an alpha of 0.3 still closes the preview, while 0.05 already leaves the feature.
  if (shareScreenOrClose && shareScreenOrClose->alpha >= kPreviewBarShown) {
    Close();
  } else {
    AppControllerBinding::QuitKiln();
  }
}

void NativeShareController::ShareScreenshotWithText(const std::string&) {
  std::error_code ec;
  // The previous capture's file goes first, because Share() takes an existing file as the sign
  // that there is something to share.
  if (std::filesystem::exists(screenShotPath, ec)) std::filesystem::remove(screenShotPath, ec);
  if (clickButton) clickButton->interactable = false;
  if (backButton) backButton->gameObject()->SetActive(false);
  if (shareScreenCG) shareScreenCG->alpha = 1;
  if (TopPanel) TopPanel->SetActive(false);
  if (BottomPanel) BottomPanel->SetActive(false);
  if (shareScreenCG) {
    // The tween may finish after this component is gone, so the callback holds a Ref and checks it
    // instead of capturing `this`.
    engine::Ref<NativeShareController> self(this);
    engine::ui::TweenAlpha(*shareScreenCG, 1, kFadeSeconds).OnComplete([self] {
      if (NativeShareController* c = self.get()) c->ShowPreview();
    });
  } else {
    ShowPreview();
  }
  SetGroup(shareScreenOrClose.get(), true);
}

void NativeShareController::ShowPreview() {
  StartTask(TakeSnapshot());
  StartTask(WaitTime());
}

engine::Task NativeShareController::WaitTime() { co_await engine::Seconds(kWaitSeconds); }

engine::Task NativeShareController::TakeSnapshot() {
  // Waits until the frame is fully drawn, so the pixels read below belong to a finished picture
  // and not to one still being built.
  co_await engine::EndOfFrame();
  auto* rect = SharePanel ? SharePanel->GetComponent<engine::ui::RectTransform>() : nullptr;
  if (!rect) {
    engine::Log("Share: no \"SharePanel\" area to take the snapshot from");
    co_return;
  }
  const SnapshotArea area =
      SnapshotAreaFor(engine::app::Screen::width(), engine::app::Screen::height(),
                      rect->anchorMin.y, rect->anchorMax.x, rect->anchorMax.y);
  // Reached when the anchors coincide or are reversed, or the screen has no size. Returning here
  // keeps ReadPixels from being asked for a rectangle without pixels.
  if (area.empty()) {
    engine::Log("Share: the \"SharePanel\" area is empty (" + std::to_string(area.width) + "x" +
                std::to_string(area.height) + "); no snapshot taken");
    co_return;
  }
  engine::render::FrameRenderer* frame = engine::render::FrameRenderer::Current();
  if (!frame || !frame->is_open()) {
    engine::Log("Share: nothing is drawn, so there is no snapshot to take");
    co_return;
  }
  auto picture = std::make_shared<engine::Picture>(
      frame->renderer().ReadPixels({0, area.y0, area.width, area.height}));
  picture->alpha = false;
  picture->mipmaps = false;
  texture = picture;
  // The file holds the picture as read, before compression changes what it looks like.
  engine::render::WritePng(screenShotPath, *picture);
  frame->renderer().CompressTexture(picture, true);
  if (ScreenshotImage) {
    if (auto* raw = ScreenshotImage->GetComponent<engine::ui::RawImage>()) raw->SetTexture(texture);
  }
  if (ShareOrClose) {
    if (auto* group = ShareOrClose->GetComponent<engine::ui::CanvasGroup>()) group->alpha = 1;
  }
}

void NativeShareController::Share() {
  std::error_code ec;
  if (std::filesystem::exists(screenShotPath, ec)) {
    // The overload reads `texture`, so the reset has to follow it. The reset in turn comes before
    // the release, so that this component no longer holds the picture when unused assets are
    // dropped.
    Share("", screenShotPath, "", "");
    texture.reset();
    ReleaseAndCollect();
    return;
  }
  texture.reset();
  ReleaseAndCollect();
  engine::Log("Error sharing .Try again later");
}

void NativeShareController::Share(const std::string& shareText, const std::string&,
                                  const std::string&, const std::string&) {
  if (shareScreenCG) engine::ui::TweenAlpha(*shareScreenCG, 0, kFadeSeconds);
  if (shareScreenOrClose) engine::ui::TweenAlpha(*shareScreenOrClose, 0, kFadeSeconds);
  // Input goes off at once while the fade takes 0.1 s, so a second tap during it does not share
  // again.
  SetGroup(shareScreenOrClose.get(), false);
  ShowCameraView();
  engine::media::Clipboard::SetText(shareText);
  if (texture) engine::media::ShareSheet::Share(*texture, "", "", shareText);
}

// The counterpart of the hiding in ShareScreenshotWithText: a control hidden there must be
// restored here, or it stays gone after share or close.
void NativeShareController::ShowCameraView() {
  if (TopPanel) TopPanel->SetActive(true);
  if (BottomPanel) BottomPanel->SetActive(true);
  if (clickButton) clickButton->interactable = true;
  if (backButton) backButton->gameObject()->SetActive(true);
}

// Sets alpha to 0 directly instead of fading, so a back key press on the next frame already counts
// as leaving the feature.
void NativeShareController::Close() {
  texture.reset();
  if (shareScreenCG) shareScreenCG->alpha = 0;
  if (shareScreenOrClose) shareScreenOrClose->alpha = 0;
  SetGroup(shareScreenOrClose.get(), false);
  ShowCameraView();
  ReleaseAndCollect();
}

void NativeShareController::ReleaseAndCollect() {
  engine::World& world = engine::World::Current();
  world.ReleaseUnusedAssets();
  world.CollectGarbage();
}

void NativeShareController::Back() {
  ReleaseAndCollect();
  AppControllerBinding::QuitKiln();
}

void NativeShareController::Quit() { Back(); }

void ShareCardScreen::Share(const std::string& score_text) {
  if (score) score->text = score_text;
  auto* camera = shareCamera.get();
  engine::render::FrameRenderer* frame = engine::render::FrameRenderer::Current();
  if (!camera || !camera->targetTexture || !frame || !frame->is_open()) {
    engine::Log("ShareCardScreen: no camera with a render target to take the card from");
    return;
  }
  // The whole render target is read, from its origin at the camera's pixel size, not the screen.
  const int w = camera->pixelWidth(), h = camera->pixelHeight();
  auto picture = std::make_shared<engine::Picture>(
      frame->renderer().ReadPixels({0, 0, w, h}, camera->targetTexture));
  picture->mipmaps = true;
  shareTexture = picture;
}

void ShareCardScreen::ShowCard(std::size_t index) {
  // An index past the list leaves the current sprite in place: with a single entry in shareImages,
  // ShowCard(1) does nothing.
  if (!sharePanel || index >= shareImages.size()) return;
  if (auto* image = sharePanel->GetComponent<engine::ui::Image>())
    image->sprite = shareImages[index];
}

void ShareCardScreen::SetPlayerHighScoreImage() { ShowCard(0); }
void ShareCardScreen::SetPlayerScoreImage() { ShowCard(1); }

}  // namespace kiln::Facepaint
